#pragma once

#include "ui/dc.h"
#include "ui/export.h"

namespace ui {

class window;

// A DC on a window outside its paint (rubber bands): it draws over what the last
// paint left, and the screen shows it when the DC ends.
class UI_API client_dc : public dc {
  public:
    explicit client_dc(window &w);
    ~client_dc() override;

  private:
    window &w_;
};

} // namespace ui
