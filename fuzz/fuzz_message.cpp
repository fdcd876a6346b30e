// libFuzzer target: see fuzztargets::Message in FuzzTargets.h.
#include "FuzzMain.h"

MIMEVIEW_FUZZ_TARGET(fuzztargets::Message)
