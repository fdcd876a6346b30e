/*
 * Binds ICU's C functions at run time and hands them out as two tables of function pointers, one
 * for each library. Each accessor passes LoadedLibrary a file name and a lambda that fills the
 * table from the opened handle. Callers reach ICU through the returned table.
 */
#include "classlib/Icu.h"

#include "classlib/LoadedLibrary.h"

// ICU's headers rename each function to carry the library's version (ucnv_open is
// ucnv_open_72): the name to look up is the macro's expansion.
#define MIMEDOCS_ICU_NAME(function)  MIMEDOCS_ICU_QUOTE(function)
// The second step is needed because # does not expand its argument: used directly, it would give
// "ucnv_open" instead of "ucnv_open_72".
#define MIMEDOCS_ICU_QUOTE(function) #function
// Expects `handle` and `found` in the scope where it is used.
#define MIMEDOCS_FIND(member, function)                                                            \
    FindFunction(handle, found.member, MIMEDOCS_ICU_NAME(function))

namespace mimedocs {

namespace {

// Adjacent literals join, so headers of version 72 give "libicuuc.so.72", matching the suffix of
// the names looked up.
constexpr const char* kIcuCommon = "libicuuc.so." U_ICU_VERSION_SHORT;
constexpr const char* kIcuI18n = "libicui18n.so." U_ICU_VERSION_SHORT;

}  // namespace

const IcuCommon& IcuCommonLibrary()
{
    return LoadedLibrary<IcuCommon>(kIcuCommon, [](void* handle, IcuCommon& found) {
        // The chain stops at the first failed lookup. A member added to IcuCommon needs a lookup
        // here, or it stays null though loading succeeds.
        return MIMEDOCS_FIND(ucnvOpen, ucnv_open) && MIMEDOCS_FIND(ucnvClose, ucnv_close) &&
               MIMEDOCS_FIND(ucnvReset, ucnv_reset) && MIMEDOCS_FIND(ucnvGetName, ucnv_getName) &&
               MIMEDOCS_FIND(ucnvGetType, ucnv_getType) &&
               MIMEDOCS_FIND(ucnvGetMaxCharSize, ucnv_getMaxCharSize) &&
               MIMEDOCS_FIND(ucnvCountAliases, ucnv_countAliases) &&
               MIMEDOCS_FIND(ucnvGetAlias, ucnv_getAlias) &&
               MIMEDOCS_FIND(ucnvSetToUCallBack, ucnv_setToUCallBack) &&
               MIMEDOCS_FIND(ucnvCbToUWriteUChars, ucnv_cbToUWriteUChars) &&
               MIMEDOCS_FIND(ucnvToUChars, ucnv_toUChars) &&
               MIMEDOCS_FIND(ucnvConvertEx, ucnv_convertEx) &&
               MIMEDOCS_FIND(toUCallbackStop, UCNV_TO_U_CALLBACK_STOP) &&
               MIMEDOCS_FIND(uStrToUtf8, u_strToUTF8) && MIMEDOCS_FIND(uErrorName, u_errorName);
    });
}

// Error names are in the other table, so naming a udat or ucal failure takes IcuCommonLibrary too.
const IcuI18n& IcuI18nLibrary()
{
    return LoadedLibrary<IcuI18n>(kIcuI18n, [](void* handle, IcuI18n& found) {
        return MIMEDOCS_FIND(udatOpen, udat_open) && MIMEDOCS_FIND(udatClose, udat_close) &&
               MIMEDOCS_FIND(udatFormat, udat_format) &&
               MIMEDOCS_FIND(udatSetCalendar, udat_setCalendar) &&
               MIMEDOCS_FIND(ucalOpen, ucal_open) && MIMEDOCS_FIND(ucalClose, ucal_close) &&
               MIMEDOCS_FIND(ucalSetGregorianChange, ucal_setGregorianChange);
    });
}

}  // namespace mimedocs
