// The node the point dialog edits, shared by the mouse handlers and the scene.
#include "orvex/pick_records.h"

edit_point_record &edit_point_pick() {
    static edit_point_record pick;
    return pick;
}
