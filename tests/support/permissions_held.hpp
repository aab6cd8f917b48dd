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
    // CAP_DAC_OVERRIDE passes the permissions of files and folders; CAP_FOWNER passes the rule of a sticky
    // folder (such as /tmp) that only the owner of a file, or of the folder, replaces or removes the file.
    explicit PermissionsHeld(int capability = CAP_DAC_OVERRIDE) : mOverride(1u << capability) {
        SetOverride(false);
    }
    ~PermissionsHeld() { SetOverride(true); }
    PermissionsHeld(const PermissionsHeld&) = delete;
    PermissionsHeld& operator=(const PermissionsHeld&) = delete;

private:
    void SetOverride(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0) return;
        if (!on) {
            mHad = (data[0].effective & mOverride) != 0;
        } else if (!mHad) {
            return;
        }
        data[0].effective = on ? (data[0].effective | mOverride) : (data[0].effective & ~mOverride);
        syscall(SYS_capset, &header, data);
    }

    // Both capabilities are below 32: in the first word of the sets.
    const __u32 mOverride;
    bool mHad = false;
};

}  // namespace testsupport
