/*
 * Lays out the statistics records of two chipset families byte for byte. OrvDriverInterface hands
 * them to its event callback as an untyped pointer of any alignment, so a reader picks the struct
 * by chipset and copies the bytes into it before touching a field. The assertions pin the offsets:
 * an edit that moves a field stops the build instead of misreading the driver's data.
 */
#pragma once

#include "OrvTypes.h"

// The statistics that a WLAN driver hands to its event callback. All counters are running totals.

// Tarsk and Sulvo chipsets.
struct orvCQETarskRawStats_t {
    uint32_t counter0 = 0;
    // As a running total it says something only as the difference of two records. Unsigned
    // subtraction stays right across one wrap: 10 - 4294967290 gives 16.
    uint32_t data_mpdu_rx = 0;
    uint32_t data_mpdu_err_rx = 0;
    uint32_t msdu_overflow_tx = 0;
    uint32_t msdu_enqueue_tx = 0;
    uint32_t mpdu_enqueue_tx = 0;
    uint32_t mpdu_requeued_tx = 0;
    uint32_t tx_mcs_counters[10] = {};
    uint32_t tx_bw_counters[4] = {};
    uint32_t rx_mcs_counters[10] = {};
    uint32_t rx_bw_counters[4] = {};
    // A signed level among the counters, to be read as it stands and not as a difference.
    int32_t beacon_rssi = 0;
    uint32_t MPDU_missed = 0;
    uint32_t MPDU_delivered = 0;
    uint32_t reserved[4] = {};
};
// 42 values of four bytes leave no room for padding: 42 * 4 = 168.
static_assert(sizeof(orvCQETarskRawStats_t) == 168);
static_assert(offsetof(orvCQETarskRawStats_t, data_mpdu_rx) == 4);
static_assert(offsetof(orvCQETarskRawStats_t, data_mpdu_err_rx) == 8);
static_assert(offsetof(orvCQETarskRawStats_t, msdu_overflow_tx) == 12);
static_assert(offsetof(orvCQETarskRawStats_t, msdu_enqueue_tx) == 16);
static_assert(offsetof(orvCQETarskRawStats_t, mpdu_enqueue_tx) == 20);
static_assert(offsetof(orvCQETarskRawStats_t, mpdu_requeued_tx) == 24);
static_assert(offsetof(orvCQETarskRawStats_t, tx_mcs_counters) == 28);
static_assert(offsetof(orvCQETarskRawStats_t, tx_bw_counters) == 68);
static_assert(offsetof(orvCQETarskRawStats_t, rx_mcs_counters) == 84);
static_assert(offsetof(orvCQETarskRawStats_t, rx_bw_counters) == 124);
static_assert(offsetof(orvCQETarskRawStats_t, beacon_rssi) == 140);
static_assert(offsetof(orvCQETarskRawStats_t, MPDU_missed) == 144);
static_assert(offsetof(orvCQETarskRawStats_t, MPDU_delivered) == 148);
static_assert(offsetof(orvCQETarskRawStats_t, reserved) == 152);

// Has the same field names as the record above but in other places: data_mpdu_rx is at 360 here
// and at 4 there. Reading a record through the wrong struct compiles and yields other counters.
struct orvCQEPelgorRawStats_t {
    uint32_t counter0 = 0;
    uint32_t mpdu_enqueue_tx = 0;
    uint32_t mpdu_requeued_tx = 0;
    // 32 slots against 10 in the other record, so a loop should take its bound from the array.
    // They put tx_bw_counters at 12 + 32 * 4 = 140.
    uint32_t tx_mcs_counters[32] = {};
    uint32_t tx_bw_counters[8] = {};
    uint32_t rx_mcs_counters[32] = {};
    uint32_t rx_bw_counters[8] = {};
    int32_t beacon_rssi = 0;
    uint32_t reserved[4] = {};
    uint32_t msdu_overflow_tx = 0;
    uint32_t msdu_enqueue_tx = 0;
    uint32_t data_mpdu_rx = 0;
    uint32_t MPDU_delivered = 0;
    uint32_t data_mpdu_err_rx = 0;
    uint32_t MPDU_missed = 0;
};
static_assert(sizeof(orvCQEPelgorRawStats_t) == 376);
static_assert(offsetof(orvCQEPelgorRawStats_t, mpdu_enqueue_tx) == 4);
static_assert(offsetof(orvCQEPelgorRawStats_t, mpdu_requeued_tx) == 8);
static_assert(offsetof(orvCQEPelgorRawStats_t, tx_mcs_counters) == 12);
static_assert(offsetof(orvCQEPelgorRawStats_t, tx_bw_counters) == 140);
static_assert(offsetof(orvCQEPelgorRawStats_t, rx_mcs_counters) == 172);
static_assert(offsetof(orvCQEPelgorRawStats_t, rx_bw_counters) == 300);
static_assert(offsetof(orvCQEPelgorRawStats_t, beacon_rssi) == 332);
static_assert(offsetof(orvCQEPelgorRawStats_t, reserved) == 336);
static_assert(offsetof(orvCQEPelgorRawStats_t, msdu_overflow_tx) == 352);
static_assert(offsetof(orvCQEPelgorRawStats_t, msdu_enqueue_tx) == 356);
static_assert(offsetof(orvCQEPelgorRawStats_t, data_mpdu_rx) == 360);
static_assert(offsetof(orvCQEPelgorRawStats_t, MPDU_delivered) == 364);
static_assert(offsetof(orvCQEPelgorRawStats_t, data_mpdu_err_rx) == 368);
static_assert(offsetof(orvCQEPelgorRawStats_t, MPDU_missed) == 372);
