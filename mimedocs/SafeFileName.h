// The name under which an attachment may be saved: a name taken from a message must never
// steer where a file goes, nor disguise what it is.
#pragma once

#include <string>
#include <string_view>

#include "classlib/FileNames.h"

namespace mimedocs {

// `fileName` reduced to its last path component ("/" and "\" both separate), without
// control characters, and never "." or ".."; empty when nothing usable is left. A name
// longer than kMaxFileNameBytes is cut to it, keeping its extension and never splitting a
// UTF-8 sequence.
std::string SafeFileName(std::string_view fileName);

// The saved name: SafeFileName's result shown by the display rule (so in UTF-8, as the
// listing shows it), without C1 controls (U+0080-U+009F), the bidirectional formatting
// characters and mark (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) that could show
// "txt.exe" as "exe.txt", line and paragraph separators (U+2028, U+2029) and invisible
// characters (U+200B, U+2060, U+FEFF; U+200C and U+200D at the ends only, since words and
// emoji need them inside), and cut again to kMaxFileNameBytes. A name whose base (before its
// first dot, in any case) is a Windows device name (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9) gets a "_" in front, so that a folder copied to Windows still works. Empty when
// nothing usable is left. The save dialog proposes it and mimedump --extract writes it.
std::string SavedFileName(std::string_view fileName);

// The name an extraction writes attachment `index` (counted from 0) under before any
// numbering: its saved name, or "attachment-N" (N counted from 1) when that is empty.
std::string ExtractedFileName(std::string_view fileName, int index);

}  // namespace mimedocs
