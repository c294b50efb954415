/*
 * Converts pressures, lengths, temperatures and angles between units given by name. Both names are
 * looked up in a constant table, ignoring case; the value goes to the table's base unit and from
 * there to the target. An unknown name is reported on stderr and then counts as the base unit, so
 * the caller still gets a number.
 */
#include "api/units.h"
#include "api/string_utils.h"

#include <cstdio>

namespace {

struct unit_factor {
    const char* name;
    double factor;
};

// Pa per unit. "atm" is taken as one bar; results already stored rely on it.
const unit_factor pressure_units[] = {
    {"bar", 100000},    {"atm", 100000},  {"kg/sm2", 98066.5}, {"kg/m2", 9.80665},
    {"mm_h2o", 9.80665}, {"mm_hg", 133.322}, {"torr", 133.322},  {"psi", 6894.76},
    {"psia", 6894.76},  {"pa", 1},
};

// Radians per unit.
const unit_factor angle_units[] = {
    {"radian", 1},
    {"degree", 0.017453292519943295},
};

// Metres per unit.
const unit_factor length_units[] = {
    {"mm", 0.001}, {"sm", 0.01}, {"dm", 0.1}, {"m", 1}, {"km", 1000},
};

// kelvin = a * value + d
struct temperature_unit {
    const char* name;
    double a;
    double d;
};
const temperature_unit temperature_units[] = {
    {"c", 1, 273.16},
    {"f", 5.0 / 9.0, 255.382222},
    {"r", 1.8, 0},
    {"k", 1, 0},
};

template <class Table>
const auto* find_unit(const Table& table, const std::string& unit, const char* complaint) {
    std::string lower = to_lower(unit);
    for (const auto& u : table)
        if (lower == u.name)
            return &u;
    std::fprintf(stderr, "%s%s\n", unit.c_str(), complaint);
    // Both returns must deduce the same pointer type, which a bare nullptr would not give.
    return static_cast<decltype(&table[0])>(nullptr);
}

double factor_of(const unit_factor* u) { return u ? u->factor : 1.0; }

} // namespace

double convert_pressure(double value, const std::string& from, const std::string& to) {
    const unit_factor* f = find_unit(pressure_units, from, ": Incorrect pressure unit");
    const unit_factor* t = find_unit(pressure_units, to, ": Incorrect new pressure unit");
    // 10 psi in bar is 10 * 6894.76 / 100000 = 0.689476.
    return value * factor_of(f) / factor_of(t);
}

double convert_length(double value, const std::string& from, const std::string& to) {
    const unit_factor* f = find_unit(length_units, from, ": Incorrect length unit");
    const unit_factor* t = find_unit(length_units, to, ": Incorrect new length unit");
    return value * factor_of(f) / factor_of(t);
}

double convert_temperature(double value, const std::string& from, const std::string& to) {
    const temperature_unit* f = find_unit(temperature_units, from, ": Incorrect temperature unit");
    const temperature_unit* t = find_unit(temperature_units, to, ": Incorrect new temperature unit");
    double af = f ? f->a : 1, df = f ? f->d : 0;
    double at = t ? t->a : 1, dt = t ? t->d : 0;
    // Goes to kelvin with the source's pair, then solves the same formula for the target's value:
    // 212 f in c is (5/9 * 212 + 255.382222 - 273.16) / 1, about 100.
    return (af * value + df - dt) / at;
}

double convert_angle(double value, const std::string& from, const std::string& to) {
    const unit_factor* f = find_unit(angle_units, from, ": Incorrect angle unit");
    const unit_factor* t = find_unit(angle_units, to, ": Incorrect new angle unit");
    return value * factor_of(f) / factor_of(t);
}
