#pragma once

#include "ui/dispatch_slider.h"
#include "ui/types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class dialog;
}

namespace orvex {

// The view-angle page's slider: the page's dispatch slider with a typed read and
// write for each of its properties and its three methods. No data of its own;
// every call goes to the control and passes its qor::StateError on.
class CSlider : public ui::slider_dispatch {
  public:
    // A class identifier in its 16 bytes: a 32-bit, two 16-bit and eight 8-bit parts.
    struct class_id {
        std::uint32_t data1;
        std::uint16_t data2;
        std::uint16_t data3;
        std::array<std::uint8_t, 8> data4;
    };
    // The control's, {F08DF954-8592-11D1-B16A-00C0F0283628}.
    static const class_id clsid;

    // Dynamic creation: the class by name with a function making an empty wrapper.
    struct runtime_class {
        const char *class_name;
        std::unique_ptr<CSlider> (*create)();
    };
    static const runtime_class class_CSlider;
    static std::unique_ptr<CSlider> CreateObject();

    CSlider() = default;

    // Binds to the control `id` of the parent page (the template makes the control
    // with the page's window); the class name is not used, and name, style and
    // rectangle are the template's. False without a parent or without that control
    // in its template.
    bool Create(const char *class_name, const char *window_name, unsigned style, const ui::rect &r,
                ui::dialog *parent, int id);

    std::int32_t GetProperty1() const { return get_int(1); }
    void SetProperty1(std::int32_t v) { set_int(1, v); }
    std::int32_t GetProperty2() const { return get_int(2); }
    void SetProperty2(std::int32_t v) { set_int(2, v); }
    std::int32_t GetMax() const { return get_int(ui::dispid::maximum); }
    void SetMax(std::int32_t v) { set_int(ui::dispid::maximum, v); }
    std::int32_t GetMin() const { return get_int(ui::dispid::minimum); }
    void SetMin(std::int32_t v) { set_int(ui::dispid::minimum, v); }
    std::int32_t GetProperty5() const { return get_int(5); }
    void SetProperty5(std::int32_t v) { set_int(5, v); }
    bool GetProperty6() const { return get_bool(6); }
    void SetProperty6(bool v) { set_bool(6, v); }
    std::int32_t GetProperty7() const { return get_int(7); }
    void SetProperty7(std::int32_t v) { set_int(7, v); }
    std::int32_t GetProperty8() const { return get_int(8); }
    void SetProperty8(std::int32_t v) { set_int(8, v); }
    std::int32_t GetProperty9() const { return get_int(9); }
    void SetProperty9(std::int32_t v) { set_int(9, v); }
    std::int32_t GetProperty10() const { return get_int(10); }
    void SetProperty10(std::int32_t v) { set_int(10, v); }
    std::int32_t GetValue() const { return get_int(ui::dispid::value); }
    void SetValue(std::int32_t v) { set_int(ui::dispid::value, v); }
    ui::dispatch_object GetProperty12() const { return get_object(12); }
    void SetProperty12(ui::dispatch_object v) { set_object(12, std::move(v)); }
    void SetRefProperty12(const ui::dispatch_object &v) { set_object(12, v); }
    std::int32_t GetProperty13() const { return get_int(13); }
    void SetProperty13(std::int32_t v) { set_int(13, v); }
    std::int32_t GetProperty15() const { return get_int(15); }
    std::string GetProperty16() const { return get_string(16); }
    void SetProperty16(const std::string &v) { set_string(16, v); }
    std::int32_t GetProperty17() const { return get_int(17); }
    void SetProperty17(std::int32_t v) { set_int(17, v); }
    std::int32_t GetProperty1551() const { return get_int(1551); }
    void SetProperty1551(std::int32_t v) { set_int(1551, v); }
    std::int32_t GetBorderStyle() const { return get_int(-504); }
    void SetBorderStyle(std::int32_t v) { set_int(-504, v); }
    bool GetEnabled() const { return get_bool(ui::dispid::enabled); }
    void SetEnabled(bool v) { set_bool(ui::dispid::enabled, v); }
    std::int32_t GetHwnd() const { return get_int(ui::dispid::handle); }
    void SetHwnd(std::int32_t v) { set_int(ui::dispid::handle, v); }

    void Method14() { invoke(14); }
    void Method1552() { invoke(1552); }
    void Refresh() { invoke(ui::dispid::refresh); }
};

} // namespace orvex
