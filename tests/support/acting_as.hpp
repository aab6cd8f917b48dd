#pragma once

// Makes the calling thread act as another user and group for the life of the object, as that user's own
// program would: files it makes are theirs, and permissions are checked against them, without root's
// capabilities, which the system takes from the effective set while the user is not root and gives back
// with root. The real and saved ids stay root's, so the thread can return. Raw system calls: the C
// library's setresuid() would change every thread of the process.

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {

class ActingAs {
public:
    // The group first: once the user is no longer root, the group can no longer be changed.
    ActingAs(uid_t user, gid_t group) : mUser(geteuid()), mGroup(getegid()) {
        Set(SYS_setresgid, group);
        Set(SYS_setresuid, user);
    }
    ~ActingAs() {
        Set(SYS_setresuid, mUser);
        Set(SYS_setresgid, mGroup);
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

private:
    // A thread left as another user would run every later test so: better to end here.
    static void Set(long call, unsigned id) {
        if (syscall(call, -1, id, -1) != 0) std::abort();
    }

    const uid_t mUser;
    const gid_t mGroup;
};

}  // namespace testsupport
