// Where the attachments of each message go when mimedump extracts several messages at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mimedump {

// The FILE argument that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

// One folder name per entry of `files` (the FILE arguments): the saved name of the file's
// own name, by the rule an attachment's name follows, or "message-N" (N counted from 1) for
// standard input and for a name of which nothing usable is left. A name that an earlier
// file took gets the first number still free ("mail.eml", "mail-1.eml", ...): two messages
// never share a folder, and the same arguments give the same folders on every run.
std::vector<std::string> MessageFolderNames(const std::vector<std::string>& files);

}  // namespace mimedump
