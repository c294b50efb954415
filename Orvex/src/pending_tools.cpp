// The pick records as far as the view needs them: the commands that show
// them come with their own windows.
#include "orvex/pick_records.h"

#include "ui/common_dialogs.h"
#include "ui/dialog_template.h"

edit_point_record &edit_point_pick() {
    static edit_point_record pick;
    return pick;
}

// The dialogs the view's commands open, as far as the commands need them.
#include "orvex/pending_dialogs.h"

#include "daxo/messages.h"
#include "ui/control.h"
#include "ui/data_exchange.h"
