// libFuzzer target: see fuzztargets::MailDate in FuzzTargets.h.
#include "FuzzMain.h"

MIMEVIEW_FUZZ_TARGET(fuzztargets::MailDate)
