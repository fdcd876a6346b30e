// libFuzzer target: see fuzztargets::Mailbox in MailboxTarget.h.
#include "FuzzMain.h"
#include "MailboxTarget.h"

MIMEVIEW_FUZZ_TARGET(fuzztargets::Mailbox)
