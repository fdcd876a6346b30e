// libFuzzer target: see fuzztargets::HtmlText in PartTargets.h.
#include "FuzzMain.h"
#include "PartTargets.h"

MIMEVIEW_FUZZ_TARGET(fuzztargets::HtmlText)
