// The window's texts meet Qt's here: the component's UTF-8 and the file system's bytes become
// QString, and a name from a dialog becomes bytes again, each in one place.
#pragma once

#include <string>
#include <string_view>

#include <QString>

#include "classlib/StringList.h"
#include "decoders/Lines.h"

namespace viewer {

// A name from a dialog becomes the file system's bytes here, once, where the file is opened
// or created.
std::string ToFileSystemName(const QString& name);
QString FromFileSystemName(const std::string& name);

// UTF-8 from the display rule, as it is: a byte-order mark at its start is text too, which
// QString::fromUtf8 would drop.
QString FromUtf8(std::string_view text);

// Texts of the message, shown by the display rule and converted to QString once.
QString DisplayLines(mimedocs::Lines entries);
QString DisplayLines(const mimedocs::StringList::Entries& entries);

}  // namespace viewer
