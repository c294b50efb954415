/*
 * Attaches a slider object to a control that the parent's dialog template already holds. Create
 * makes no control of its own: only the parent and id count, and an unknown id returns false
 * without binding.
 */
#include "orvex/slider_wrapper.h"

#include "ui/dialog.h"

namespace orvex {

static_assert(sizeof(CSlider::class_id) == 16);

const CSlider::class_id CSlider::clsid = {
    0xF08DF954, 0x8592, 0x11D1, {0xB1, 0x6A, 0x00, 0xC0, 0xF0, 0x28, 0x36, 0x28}};

const CSlider::runtime_class CSlider::class_CSlider = {"CSlider", &CSlider::CreateObject};

std::unique_ptr<CSlider> CSlider::CreateObject() {
    return std::make_unique<CSlider>();
}

bool CSlider::Create(const char *, const char *, unsigned, const ui::rect &, ui::dialog *parent,
                     int id) {
    if (!parent || !parent->get_template().find(id))
        return false;
    bind(*parent, id);
    return true;
}

} // namespace orvex
