// libFuzzer target: see fuzztargets::Output in OutputTarget.h.
#include "FuzzMain.h"
#include "OutputTarget.h"

MIMEVIEW_FUZZ_TARGET(fuzztargets::Output)
