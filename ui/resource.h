// Builds a form's controls from its resource: a JSON document naming every
// control's class, parent, properties and event handlers.
//
// Loading is loud: an unknown class, property, value or handler is an error
// naming the control and the property, never skipped.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "ui/codec.h"
#include "ui/form.h"

namespace ui {

// What a window class offers its resource: handlers by name, fields to fill
// with the controls of the same name, and the settings the resource defines
// (filled while loading, read by the window afterwards).
class ResourceBinding {
public:
    using Handler = std::variant<TNotifyEvent, TMouseEvent, TMouseMoveEvent, TScrollEvent>;
    void register_handler(const std::string& name, Handler handler) { handlers_[name] = std::move(handler); }
    const Handler* find_handler(const std::string& name) const;

    // Every field must find a control of its class, or loading fails; a
    // control without a field is left to the form, which owns it all the same.
    // The binder returns false when the control is not of the field's class.
    using FieldBinder = std::function<bool(TComponent*)>;
    template <typename T>
    void field(const std::string& name, T*& slot) {
        fields_[name] = [&slot](TComponent* c) { return (slot = dynamic_cast<T*>(c)) != nullptr; };
    }
    const std::map<std::string, FieldBinder>& fields() const { return fields_; }

    void set_setting(const std::string& name, const std::string& value) { settings_[name] = value; }
    // Throws when the resource did not define it.
    const std::string& setting(const std::string& name) const;

private:
    std::map<std::string, Handler> handlers_;
    std::map<std::string, FieldBinder> fields_;
    std::map<std::string, std::string> settings_;
};

void load_form_resource(TForm& form, std::string_view json_text, const AssetLookup& assets, ResourceBinding& binding);

}  // namespace ui
