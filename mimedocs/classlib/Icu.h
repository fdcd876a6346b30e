// ICU's C functions that the component calls, from libicuuc and libicui18n loaded on first
// use (LoadedLibrary). Mail in UTF-8 and in the charsets read as windows-1252 needs no ICU
// converter, and an extraction formats no date: mapping and relocating ICU was a third of
// the start of such a run.
#pragma once

#include <unicode/ucal.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

namespace mimedocs {

// libicuuc: converters, and the strings and error names of both libraries.
struct IcuCommon {
    decltype(&ucnv_open) ucnvOpen = nullptr;
    decltype(&ucnv_close) ucnvClose = nullptr;
    decltype(&ucnv_reset) ucnvReset = nullptr;
    decltype(&ucnv_getName) ucnvGetName = nullptr;
    decltype(&ucnv_getType) ucnvGetType = nullptr;
    decltype(&ucnv_getMaxCharSize) ucnvGetMaxCharSize = nullptr;
    decltype(&ucnv_countAliases) ucnvCountAliases = nullptr;
    decltype(&ucnv_getAlias) ucnvGetAlias = nullptr;
    decltype(&ucnv_setToUCallBack) ucnvSetToUCallBack = nullptr;
    decltype(&ucnv_cbToUWriteUChars) ucnvCbToUWriteUChars = nullptr;
    decltype(&ucnv_toUChars) ucnvToUChars = nullptr;
    decltype(&ucnv_convertEx) ucnvConvertEx = nullptr;
    decltype(&UCNV_TO_U_CALLBACK_STOP) toUCallbackStop = nullptr;
    decltype(&u_strToUTF8) uStrToUtf8 = nullptr;
    decltype(&u_errorName) uErrorName = nullptr;
};

// libicui18n: date formats and their calendars.
struct IcuI18n {
    decltype(&udat_open) udatOpen = nullptr;
    decltype(&udat_close) udatClose = nullptr;
    decltype(&udat_format) udatFormat = nullptr;
    decltype(&udat_setCalendar) udatSetCalendar = nullptr;
    decltype(&ucal_open) ucalOpen = nullptr;
    decltype(&ucal_close) ucalClose = nullptr;
    decltype(&ucal_setGregorianChange) ucalSetGregorianChange = nullptr;
};

// The functions, loaded by the first call. EFOpenError with the library's file name, on every
// call, when it or one of its functions is missing.
const IcuCommon& IcuCommonLibrary();
const IcuI18n& IcuI18nLibrary();

}  // namespace mimedocs
