#include <arpa/inet.h>
#include <arpa/nameser.h>

#include "fuzz/FuzzTarget.h"
#include "multilink/LatencyProbe.h"

namespace {

// clang-format off
constexpr uint8_t kAnswer[] = {
    // No error, one question and three answers.
    0, 1, 0x81, 0x80, 0, 1, 0, 3, 0, 0, 0, 0,
    1, 'a', 7, 'i', 'n', 'v', 'a', 'l', 'i', 'd', 0, 0, ns_t_a, 0, ns_c_in,
    // A pointer to the name, the type, the class, the lifetime, and the data after its length.
    0xc0, 12, 0, ns_t_cname, 0, ns_c_in, 0, 0, 0, 60, 0, 4, 1, 'b', 0xc0, 14,
    0xc0, 39, 0, ns_t_aaaa,  0, ns_c_in, 0, 0, 0, 60, 0, 16,
        0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
    0xc0, 39, 0, ns_t_a,     0, ns_c_in, 0, 0, 0, 60, 0, 4, 203, 0, 113, 1,
};
// clang-format on

// The input is a DNS server's answer. It goes no further than the addresses, to which the probe
// would connect.
class DnsFuzzer : public FuzzTarget {
    std::vector<Bytes> seeds() override { return {standin::bytesOf(kAnswer)}; }

    void run(ByteSpan input) override {
        extract<in_addr>(input, AF_INET);
        extract<in6_addr>(input, AF_INET6);
    }

    template <typename Address>
    static void extract(ByteSpan answer, int family) {
        for (const std::string& text :
             LatencyProbe::extractIpAddressAnswers(answer.data(), answer.size(), family)) {
            Bytes data(NS_INT16SZ + sizeof(Address));
            data[1] = sizeof(Address);
            require(inet_pton(family, text.c_str(), &data[NS_INT16SZ]) == 1 &&
                        memmem(answer.data(), answer.size(), data.data(), data.size()),
                    "an address is the whole data of a record");
        }
    }
};

}  // namespace

std::unique_ptr<FuzzTarget> makeFuzzTarget() {
    return std::make_unique<DnsFuzzer>();
}
