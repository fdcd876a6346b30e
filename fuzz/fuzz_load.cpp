// libFuzzer target: see fuzztargets::Load in FuzzTargets.h.
#include "FuzzMain.h"

MIMEVIEW_FUZZ_TARGET(fuzztargets::Load)
