#pragma once

// Where the programs' help requests go: a plug-in command shows its record's
// topic, a window asking while an operation runs the running record's, the rest
// the help map's; every topic within the program's one collection. The 2-D and
// 3-D managers differ only in their records' types.
#include "orvex/help_map.h"
#include "orvex/html_help.h"

#include "ui/command.h"
#include "ui/cursor.h"
#include "ui/window.h"

#include <string>

template <class Manager>
std::string help_topic_for(const Manager& plugins, const HelpMap& map, unsigned long data) {
    if (data >= ui::HID_BASE_COMMAND && data < ui::HID_BASE_RESOURCE) {
        const auto it = plugins.commands.find(int(data - ui::HID_BASE_COMMAND));
        if (it == plugins.commands.end())
            return map.lookup(std::uint32_t(data));
        const auto& record = it->second;
        return !record.help_topic.empty() ? record.help_topic
                                          : record.help_file + "::/html/default.htm";
    }
    if (data >= ui::HID_BASE_RESOURCE && data < 0x30000)
        if (const auto* running = plugins.getActivePlugin())
            return running->help_topic;
    return map.lookup(std::uint32_t(data));
}

// Context requests (HELP_CONTEXT) show their topic; any other command opens the
// collection at its start.
template <class Manager>
void route_help(const Manager& plugins, const HelpMap& map, const std::string& collection,
                unsigned long data, unsigned command) {
    ui::wait_cursor wait;
    ui::window* owner = ui::main_window();
    if (command != ui::HELP_CONTEXT) {
        html_help(owner, collection, HH_DISPLAY_TOPIC, nullptr);
        return;
    }
    const std::string topic = help_topic_for(plugins, map, data);
    html_help(owner, collection, HH_DISPLAY_TOPIC, topic.c_str());
}
