#pragma once

// What a failed save of a script file says, shared by the save and the steps it is made of.

#include <QString>

namespace motion {

// Why a save did not happen, ready to show the user.
struct SaveFailure {
    // "Could not save “name”: reason." with the system's reason ("File too large", "No space left on
    // device") where it gave one.
    QString message;
    // The file may now hold less than it did: it was written in place, and its old bytes did not all go
    // back. The message then says so.
    bool fileDamaged = false;
    bool operator==(const SaveFailure&) const = default;
};

}  // namespace motion
