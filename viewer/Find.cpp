/*
 * Searches left to right, resuming after each match: "aa" in "aaaa" gives 0 and 2.
 */
#include "Find.h"

namespace viewer {

std::vector<qsizetype> FindAll(QStringView text, QStringView needle)
{
    std::vector<qsizetype> starts;
    // An empty needle would match without advancing, so the loop would not end.
    if (needle.isEmpty())
        return starts;
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
        starts.push_back(at);
    return starts;
}

}  // namespace viewer
