#pragma once

// Makes file permissions hold for root too: root writes into a read-only folder through its capability to
// override them, which this takes out of the thread's effective set for the life of the object and then
// puts back. Without that capability (not root) permissions hold anyway and nothing changes.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

class PermissionsHeld {
public:
    PermissionsHeld() { SetOverride(false); }
    ~PermissionsHeld() { SetOverride(true); }
    PermissionsHeld(const PermissionsHeld&) = delete;
    PermissionsHeld& operator=(const PermissionsHeld&) = delete;

private:
    void SetOverride(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0) return;
        constexpr __u32 kOverride = 1u << CAP_DAC_OVERRIDE;
        if (!on) {
            mHad = (data[0].effective & kOverride) != 0;
        } else if (!mHad) {
            return;
        }
        data[0].effective = on ? (data[0].effective | kOverride) : (data[0].effective & ~kOverride);
        syscall(SYS_capset, &header, data);
    }

    bool mHad = false;
};

}  // namespace testsupport
