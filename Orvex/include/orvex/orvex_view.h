#pragma once

// The field viewer's only view: an OpenGL view over the document. It claims the
// commands of the 3-D operations and runs them on the document's field data.
#include "orvex/opengl_view.h"

#include "ui/cursor.h"

#include <map>
#include <string>

class OrvexDoc;

class OrvexView : public OpenGLView {
public:
    static constexpr int idle_mode = 9;
    static constexpr int chart_mode = 16;

    OrvexView();
    ~OrvexView() override;

    OrvexDoc* GetDocument() const;

    // Claims 34000 + i for the i-th record of the operations' table: the command
    // runs the operation, the update asks the record's enable test.
    bool on_cmd_msg(int id, int code, ui::cmd_ui* ui, ui::handler_info* info) override;

    // Leaves the current mouse interaction (to_idle: for the idle mode).
    void EndInteraction(bool to_idle);
    // Empties the chart and closes its window.
    void ClearChart();

    unsigned clipboard_format = 0; // "QOR_GEO_FORMAT"
    ui::cursor arrow_cursor;
    std::map<int, ui::cursor> cursors; // by resource
    ui::cursor current_cursor, default_cursor;
    int mouse_mode = idle_mode;
    std::string chart_function; // the function the chart shows
};

// One 3-D operation on the view's document: the undo copy first, the main
// window disabled while it runs, its error shown, the display rebuilt after.
void run3_dApi_command(OrvexView& view, int id);
