#pragma once
// The header check of one send file over its bytes: the verdict says which faults the error
// log gets, or which content replaces the file's. The caller reads the file once and writes
// the new content; nothing here touches a file.

#include <string>
#include <string_view>
#include <vector>

namespace keelbox::envelope {

struct SendFileVerdict {
    enum class Change {
        None,       // the file passes as it is (or has faults)
        LengthSet,  // an unknown body length was filled in
        Converted,  // older headers were turned into envelope headers
    };

    // Messages for the error log, in the order they are recorded; a file with faults is
    // never changed.
    std::vector<std::string> faults;
    Change change = Change::None;
    std::string content;  // the file's new bytes when change is not None
};

// Checks a send file of the user loginId: it must start with an envelope header of this
// user whose body lengths walk exactly to its end, or with older headers of this user.
SendFileVerdict CheckSendFile(std::string_view bytes, std::string_view loginId);

}  // namespace keelbox::envelope
