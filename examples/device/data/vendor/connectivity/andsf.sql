-- An operator's ANDSF policy. To make the database: sqlite3 andsf.db < andsf.sql

BEGIN;

-- When the policy last changed, in seconds since the epoch.
CREATE TABLE andsf_data (Timestamp TEXT);
INSERT INTO andsf_data VALUES ('1767225600');

-- Estimator settings. An access point is named by its SSID, and NULL stands for all the others.

CREATE TABLE hux (BQE_Disabled TEXT, ICD_Disabled TEXT, MaxAuthTime INTEGER, IcdBanRetest INTEGER);
INSERT INTO hux VALUES ('false', 'false', 60, 3);

-- In these two tables the name must be the first column and its value the second.
CREATE TABLE cqe_thresholds (Name TEXT, Value TEXT, APID TEXT, ID INTEGER PRIMARY KEY);
CREATE TABLE tqe_thresholds (Name TEXT, Value TEXT, APID TEXT, ID INTEGER PRIMARY KEY);
INSERT INTO tqe_thresholds (Name, Value, APID) VALUES
    ('BBD_Disabled', 'false', NULL),
    ('DBD_Disabled', 'false', NULL),
    ('DGIMThresh', '400', NULL),
    ('DBDTputThresh', '1000000', NULL),
    ('TQETimeWindow', '20', NULL),
    ('RatioThresh', '0.2', NULL),
    ('BBD_Disabled', 'false', 'night-train'),
    ('DBD_Disabled', 'true', 'night-train');

-- The bitrate, in bits per second, that Wi-Fi must reach to be preferred to each cellular technology.
CREATE TABLE bqe_apids (Id INTEGER, apId TEXT);
INSERT INTO bqe_apids VALUES (1, NULL), (2, 'night-train');
CREATE TABLE bqe_thresholds (Id INTEGER, SubRat_Type TEXT, Threshold INTEGER);
INSERT INTO bqe_thresholds VALUES (1, 'UMTS', 300000), (1, 'LTE', 2000000), (2, 'LTE', 500000);

-- Applications that log in to captive portals.
CREATE TABLE auth_apps (AppName TEXT);
INSERT INTO auth_apps VALUES ('org.example.portal');

-- The internet check is 'disabled' for the listed access points, or 'enabled' for them alone.
CREATE TABLE icd_config_set (Type TEXT);
INSERT INTO icd_config_set VALUES ('disabled');
CREATE TABLE icd_apids (apId TEXT);
INSERT INTO icd_apids VALUES ('dashcam');

-- Routing. Of the flow rules that match a socket, the one with the lowest RulePriority decides.

CREATE TABLE isrp (isrp_id INTEGER PRIMARY KEY, Roaming INTEGER, PLMN TEXT);
INSERT INTO isrp VALUES (1, 0, NULL), (2, 1, NULL);

CREATE TABLE flowbased (flow_id INTEGER PRIMARY KEY, isrp_id INTEGER, RulePriority INTEGER);
INSERT INTO flowbased VALUES
    (1, 1, 1),  -- the operator's own services need its network
    (2, 1, 2),  -- nightly backups stay off it
    (3, 2, 1);  -- abroad, everything prefers Wi-Fi

-- Seen from the server: the Source columns describe the socket's peer. Addresses are numbers, and
-- NULL matches anything. A rule without a row here matches every socket.
--
-- What the library does not know of a socket matches anything too: its application's name, always,
-- and the address of an IPv6 peer. Give each row a port, or it will catch more than it means to.
CREATE TABLE ip_flows (
    flow_id INTEGER, AddressType TEXT, ProtocolType INTEGER,
    StartSourceIPAddress INTEGER, EndSourceIPAddress INTEGER,
    StartSourcePortNumber INTEGER, EndSourcePortNumber INTEGER,
    StartDestIPAddress INTEGER, EndDestIPAddress INTEGER,
    StartDestPortNumber INTEGER, EndDestPortNumber INTEGER,
    AppName TEXT);
INSERT INTO ip_flows (
    flow_id, AddressType, ProtocolType, StartSourceIPAddress, EndSourceIPAddress,
    StartSourcePortNumber, EndSourcePortNumber)
VALUES
    (1, 'IPv4', 6, 0xCB0071F0, 0xCB0071FF, 5060, 5061),  -- SIP at 203.0.113.240/28
    (2, 'IPv4', 6, NULL, NULL, 873, 873);                -- rsync anywhere

-- Local times as HHMMSS and dates as YYYYMMDD. A rule without criteria always holds.
CREATE TABLE routing_criteria (flow_id INTEGER, rc_id INTEGER);
INSERT INTO routing_criteria VALUES (2, 1);
CREATE TABLE time_of_day (
    rc_id INTEGER, TimeStart INTEGER, TimeStop INTEGER, DateStart INTEGER, DateStop INTEGER);
INSERT INTO time_of_day VALUES (1, 220000, 60000, NULL, NULL);

-- Technology 1 is cellular and 3 is Wi-Fi, where AccessId may give the beginning of a BSSID. The
-- lowest priority is preferred, and 255 forbids.
CREATE TABLE routing_rule (
    flow_id INTEGER, AccessTechnology INTEGER, AccessId TEXT, AccessNetworkPriority INTEGER);
INSERT INTO routing_rule VALUES
    (1, 1, NULL, 1), (1, 3, NULL, 255),
    (2, 3, NULL, 1), (2, 1, NULL, 255),
    (3, 3, NULL, 1), (3, 1, NULL, 2);

COMMIT;
