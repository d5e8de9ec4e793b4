#pragma once

#include <optional>
#include <string>

#include "base/BrelVeshSockAddrUnion.h"
#include "base/UniqueFd.h"

class BrelInterfaceManager;

enum BrelSocketStateEnum_e : uint32_t {
    NEW,
    CONNECT,
    TRACKED,
    UNTRACKED,
    MARK_DEFAULT,
    MARK_UPDATED,
    FORCE_CLOSE_SUCCESS,
    FORCE_CLOSE_FAILED,
    CLOSE_SUCCESS,
    CLOSE_FAILED,
};

// The library's own descriptor of an application's socket, and what is known of that socket. The
// selection makes it, and the socket manager owns it once it is tracked.
class HUX_EXPORT BrelSocket {
public:
    static const char* const SOCKET_STATES[CLOSE_FAILED + 1];

    // The application has closed its descriptor, or is gone.
    static constexpr int kNoAppFd = -1;

    // The platform's layout of a socket mark.
    static constexpr uint32_t kNetIdBits = 0x0ffff;
    static constexpr uint32_t kExplicitlySelected = 0x10000;
    static constexpr uint32_t kProtectedFromVpn = 0x20000;
    static constexpr uint32_t kPermissionBits = 0xc0000;

    // The mark that the socket came with.
    enum class MarkKind { kUnread = 0, kDefaultNetwork = 2, kPremarked = 3 };

    struct Details {
        // Placed by the default choice, and so torn down when that changes.
        bool isDefIfaceSock = false;
        int appFd = kNoAppFd;
        uint32_t reserved = 0;
        uint32_t devId = UINT32_MAX;
        int32_t tags[2] = {};  // these take part in comparisons only
        int type = 0;
        int family = AF_UNSPEC;  // of the local address
        BrelVeshSockAddrUnion dest;
        int pid = 0;
        int uid = 0;
        std::string appName;
        BrelSocketStateEnum_e state = NEW;
        uint32_t mark = 0;  // as last read or written
        MarkKind markKind = MarkKind::kUnread;
    };

    BrelSocket(UniqueFd fd, Details details);
    // A copy holds a descriptor of its own for the same socket.
    BrelSocket(const BrelSocket& other);
    BrelSocket& operator=(const BrelSocket& other);
    ~BrelSocket();

    const Details& details() const { return mDetails; }
    int fd() const { return mFd.get(); }
    uint32_t getMark() const;
    uint32_t getDevId() const;
    void setMark(uint32_t mark);
    void setAppFdVal(int appFd);
    void setMarkKind(MarkKind kind) { mDetails.markKind = kind; }
    void setDefIfaceSock() { mDetails.isDefIfaceSock = true; }

    // Closes the descriptor held, unless it is `fd` itself.
    void replaceFd(int fd) { mFd.reset(fd); }

    // Fetches the kernel's mark into getMark. Returns whether it could.
    bool readMark();
    bool isMarkedFor(uint32_t netId) const { return (mDetails.mark & kNetIdBits) == netId; }
    // Returns 1, or -1 with the mark as it was.
    int updateSocketMark(uint32_t netId);

    // Logs why, when the kernel does not tell.
    std::optional<int> tcpState() const;
    // Ends the connection for the application too.
    void shutDown() const;
    // Only the first call has an effect.
    void Close(BrelInterfaceManager* manager, const char* reason);

    // Logs the change of state and makes it. `reason` may be null.
    void LogSocketStatus(BrelSocketStateEnum_e state, const char* reason);
    std::string toString() const;
    void Dump() const;

    // These tell IPv4 sockets apart, and no others.
    bool operator<(const BrelSocket& other) const;
    bool operator==(const BrelSocket& other) const;
    // A first tag of 0 in `pattern` stands for any.
    bool match(const BrelSocket& pattern) const;

private:
    bool isComparable() const;

    UniqueFd mFd;
    Details mDetails;
};
