// libFuzzer target: see fuzztargets::Tnef in PartTargets.h.
#include "FuzzMain.h"
#include "PartTargets.h"

MIMEVIEW_FUZZ_TARGET(fuzztargets::Tnef)
