// The find rule: where a text holds what the user typed, without regard to case.
#pragma once

#include <vector>

#include <QStringView>

namespace viewer {

// The start of every match of `needle` in `text`, in order and not overlapping, compared by
// Unicode's simple case folding (so "É" finds "é" and "Σ" finds "ς"); a match is as long as
// the needle. None for an empty needle.
std::vector<qsizetype> FindAll(QStringView text, QStringView needle);

}  // namespace viewer
