#pragma once

// The parameter dialogs of the geometric operations: quarter turns and flips,
// scaling with rotation, resizing and trimming. Each is an operation dialog
// (operation_dialog.h); the operations fill the image's size in and read the
// public members back.
#include "tarnis/dialogs/operation_dialog.h"

#include <functional>
#include <string>

struct fliprot_statics {
    int regime = 0;
};

// "Flip / Rotate": the transformation code 0 to 6.
class FlipRot : public tarnis::operation_dialog, public tarnis::remembered<fliprot_statics> {
  public:
    explicit FlipRot(ui::window *parent = nullptr);

  protected:
    std::vector<tarnis::field> fields() override;
};

// "Scale + Rotate + Shift". Scales start at 0, so OK is refused until the user
// (or an earlier OK) gives both.
class CSRS : public tarnis::operation_dialog {
  public:
    explicit CSRS(ui::window *parent = nullptr);

    float m_alpha = 0.0f;
    float m_scx = 0.0f;
    float m_scy = 0.0f;
    float m_shx = 0.0f;
    float m_shy = 0.0f;
    int interp = -1;
    int nx = 0; // the image's width, display only
    int ny = 0; // the image's height, display only

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};

// "Scale + Relative  Rotate & Shift": scaling and rotation that carry an origin
// point to a target point (both anywhere, also outside the image).
class CSSR : public tarnis::operation_dialog {
  public:
    explicit CSSR(ui::window *parent = nullptr);

    float m_alpha = 0.0f;
    float m_scx = 0.0f;
    float m_scy = 0.0f;
    float m_x1 = 0.0f;
    float m_x2 = 0.0f;
    float m_y1 = 0.0f;
    float m_y2 = 0.0f;
    int interp = -1;
    int nx = 0; // the image's width, display only
    int ny = 0; // the image's height, display only

  protected:
    std::vector<tarnis::field> fields() override;
    std::vector<int> exchange_order() override;
};

namespace tarnis {

// What the resize and trim dialogs share: the image's size W x H, a new size in
// pixels (X, Y) and in percent (P, Q) that follow each other while the user
// types, and the size checks on OK.
//
// The framework sends a change for every text that code sets, so filling the
// controls from a handler would start the other edits' handlers and drift the
// values round after round. Changes that arrive while the dialog fills its own
// controls are ignored: one user change, one recomputation.
class new_size_dialog : public operation_dialog {
  public:
    int nx = 0; // W, filled by the operation
    int ny = 0; // H, filled by the operation
    int m_x_pixels = 0;
    int m_y_pixels = 0;
    float m_x_percent = 100.0f;
    float m_y_percent = 100.0f;

  protected:
    new_size_dialog(const ui::dialog_template &t, std::string section, ui::window *parent);

    bool on_init_dialog() override;
    // The size checks, the first failing one shown; false keeps the dialog open.
    bool check_values() override;
    // Whether X, Y, P and Q are changes of the size rather than the size.
    virtual bool relative() const { return false; }

    // A change of the edit reads every field, then runs `recompute` and fills
    // the controls; a stopped exchange (its message shown) leaves the fields as
    // the user typed them.
    void on_size_change(int id, std::function<void()> recompute);
    // The members into the controls, their change events ignored.
    void fill();

    // P := X x 100 / W and Q := Y x 100 / H, in float; a side of 0 leaves its
    // percentage as it is.
    void x_percent_from_pixels();
    void y_percent_from_pixels();

    int recomputations_ = 0; // user changes that ran a recomputation

  private:
    bool filling_ = false;
};

} // namespace tarnis

// "Image ReSize": the new size, kept proportional while "Constrain
// Proportions" is on; only the two choices are stored.
class CIRes : public tarnis::new_size_dialog {
  public:
    explicit CIRes(ui::window *parent = nullptr);

    int m_cp = 1;
    int m_int = 1;

  protected:
    std::vector<tarnis::field> fields() override;
    void derive_fields() override;

  private:
    void x_pixels_changed();
    void y_pixels_changed();
    void x_percent_changed();
    void y_percent_changed();
    // X := nearest(P x 0.01 x W), Y := nearest(Q x 0.01 x H).
    void pixels_from_percents();
    // Q := P, then X and Y from the percentages.
    void constrain_to_x_percent();
};

// "Trim/Lengthen": the new canvas size, absolute or relative to the image's,
// and the corner the image keeps. Nothing is stored: each use opens fresh.
class CICrop : public tarnis::new_size_dialog {
  public:
    explicit CICrop(ui::window *parent = nullptr);

    int m_relative = 0;
    int m_hor = 0; // anchor: -1 left, 0 centre, 1 right
    int m_ver = 0; // anchor: -1 top, 0 middle, 1 bottom

  protected:
    std::vector<tarnis::field> fields() override;
    void derive_fields() override;
    void refresh() override;
    bool relative() const override { return m_relative != 0; }

  private:
    void x_percent_changed();
    void y_percent_changed();
};
