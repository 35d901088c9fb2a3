#include "ui/resource.h"

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ui/codec.h"
#include "ui/exception.h"
#include "ui/flat.h"
#include "ui/stdctrls.h"

namespace ui {
namespace {

using Json = nlohmann::ordered_json;

// Positions and sizes stay well inside int, so adding them never overflows.
constexpr long long kMinCoordinate = -32768;
constexpr long long kMaxCoordinate = 32767;
// The window's own surface is allocated at once: keep it to what a screen shows.
constexpr long long kMaxClientSize = 8192;
constexpr long long kMaxFontHeight = 256;

struct Context {
    TForm& form;
    const AssetLookup& assets;
    // Everything named so far, in the order it was built: checked for
    // duplicates as it grows, and bound to the form's fields at the end.
    mutable std::vector<TComponent*> built;
    mutable std::set<std::string> names;
};

[[noreturn]] void fail(const std::string& control, const std::string& property, const std::string& what) {
    std::string msg = "resource: control '" + control + "'";
    if (!property.empty()) msg += ": property '" + property + "'";
    throw Exception(msg + ": " + what);
}

// A string entry of a control's or the form's description ("name", "class"),
// or "" when it is missing.
std::string text_entry(const Json& entry, const char* key, const std::string& owner) {
    if (!entry.is_object() || !entry.contains(key)) return {};
    const Json& v = entry[key];
    if (!v.is_string()) fail(owner, key, "expects a string, got " + v.dump());
    return v.get<std::string>();
}

std::unique_ptr<TControl> make_control(const std::string& cls) {
    if (cls == "TPanel") return std::make_unique<TPanel>();
    if (cls == "TImage") return std::make_unique<TImage>();
    if (cls == "TLabel") return std::make_unique<TLabel>();
    if (cls == "TFlatButton") return std::make_unique<TFlatButton>();
    if (cls == "TFlatPanel") return std::make_unique<TFlatPanel>();
    if (cls == "TFlatScrollBox") return std::make_unique<TFlatScrollBox>();
    if (cls == "TFlatScrollbar") return std::make_unique<TFlatScrollbar>();
    if (cls == "TFlatTitlebar") return std::make_unique<TFlatTitlebar>();
    return nullptr;
}

class PropertyReader {
public:
    PropertyReader(const std::string& control, const std::string& property, const Json& value)
        : control_(control), property_(property), value_(value) {}

    [[noreturn]] void bad(const std::string& what) const { fail(control_, property_, what); }

    // Whole numbers only, and never narrowed: a value outside lo...hi is an
    // error rather than a different number.
    int integer(long long lo = kMinCoordinate, long long hi = kMaxCoordinate) const {
        if (!value_.is_number_integer()) bad("expects an integer, got " + value_.dump());
        const bool above = value_.is_number_unsigned() && value_.get<unsigned long long>() > static_cast<unsigned long long>(hi);
        if (above || value_.get<long long>() < lo || value_.get<long long>() > hi)
            bad("expects an integer in " + std::to_string(lo) + "..." + std::to_string(hi) + ", got " + value_.dump());
        return static_cast<int>(value_.get<long long>());
    }
    bool boolean() const {
        if (!value_.is_boolean()) bad("expects true or false, got " + value_.dump());
        return value_.get<bool>();
    }
    std::string string() const {
        if (!value_.is_string()) bad("expects a string, got " + value_.dump());
        return value_.get<std::string>();
    }
    TColor color() const {
        if (value_.is_number_integer()) {
            const bool negative = !value_.is_number_unsigned() && value_.get<long long>() < 0;
            if (negative || value_.get<unsigned long long>() > 0xFFFFFF) bad("colour out of range: " + value_.dump());
            return static_cast<TColor>(value_.get<long long>());
        }
        const std::string s = string();
        if (s == "clBlack") return clBlack;
        if (s == "clWhite") return clWhite;
        if (s == "clWindowText") return clWindowText;
        if (s == "clBtnFace") return clBtnFace;
        bad("unknown colour '" + s + "'");
    }
    template <typename E>
    E choice(std::initializer_list<std::pair<const char*, E>> options) const {
        const std::string s = string();
        for (const auto& [name, v] : options)
            if (s == name) return v;
        bad("unknown value '" + s + "'");
    }
    const Json& json() const { return value_; }

private:
    const std::string& control_;
    const std::string& property_;
    const Json& value_;
};

TFont read_font(const TFont& base, const PropertyReader& r, const std::string& control) {
    if (!r.json().is_object()) r.bad("expects an object");
    TFont f = base;
    for (const auto& [key, v] : r.json().items()) {
        const std::string prop = "Font." + key;
        PropertyReader sub(control, prop, v);
        if (key == "Name") f.Name = sub.string();
        else if (key == "Height") {
            f.Height = sub.integer(-kMaxFontHeight, kMaxFontHeight);
            if (f.Height == 0) sub.bad("a font needs a height");
        }
        else if (key == "Charset") f.Charset = sub.string();
        else if (key == "Color") f.Color = sub.color();
        else if (key == "Style") {
            if (!v.is_array()) sub.bad("expects a list of styles");
            f.Style = 0;
            for (const auto& s : v) {
                PropertyReader one(control, prop, s);
                f.Style |= one.choice<unsigned>({{"fsBold", fsBold}, {"fsItalic", fsItalic},
                                                 {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}});
            }
        } else {
            fail(control, prop, "unknown font property");
        }
    }
    // Asking for metrics now turns a missing font into an error that names the control.
    try {
        FontEngine::instance().metrics(f);
    } catch (const Exception& e) {
        fail(control, "Font", e.what());
    }
    return f;
}

template <typename T>
T* as(TControl* c, const PropertyReader& r) {
    T* t = dynamic_cast<T*>(c);
    if (!t) r.bad("is not a property of this class");
    return t;
}

template <typename H>
H handler(const Context& ctx, const PropertyReader& r) {
    const std::string name = r.string();
    const TForm::Handler* h = ctx.form.FindHandler(name);
    if (!h) r.bad("no handler '" + name + "' in " + ctx.form.FormClassName());
    if (const H* typed = std::get_if<H>(h)) return *typed;
    r.bad("handler '" + name + "' does not fit this event");
}

Pixels picture(const Context& ctx, const PropertyReader& r) {
    try {
        return LoadPicture(r.string(), ctx.assets);
    } catch (const Exception& e) {
        r.bad(e.what());
    }
}

// Every check above is meant to come before the JSON library could object;
// should one be missing, its error still names the control and property
// instead of escaping as a foreign exception.
template <typename Fn>
void guarded(const std::string& control, const std::string& property, Fn fn) {
    try {
        fn();
    } catch (const nlohmann::json::exception& e) {
        fail(control, property, e.what());
    }
}

void apply_unguarded(const Context& ctx, TControl* c, const std::string& key, const Json& v) {
    const std::string& name = c->Name();
    PropertyReader r(name, key, v);
    // Geometry and state every control has.
    if (key == "Left") return c->SetLeft(r.integer());
    if (key == "Top") return c->SetTop(r.integer());
    if (key == "Width") return c->SetWidth(r.integer(0, kMaxCoordinate));
    if (key == "Height") return c->SetHeight(r.integer(0, kMaxCoordinate));
    if (key == "Visible") return c->SetVisible(r.boolean());
    if (key == "Cursor")
        return c->SetCursor(r.choice<TCursor>(
            {{"crDefault", TCursor::crDefault}, {"crArrow", TCursor::crArrow}, {"crHandPoint", TCursor::crHandPoint}}));
    if (key == "Hint") {
        if (v.is_object()) {
            if (v.size() != 1 || !v.contains("setting") || !v["setting"].is_string())
                r.bad("expects a string or {\"setting\": name}");
            const std::string setting = v["setting"].get<std::string>();
            try {
                return c->SetHint(ctx.form.Setting(setting));
            } catch (const Exception& e) {
                r.bad(e.what());
            }
        }
        return c->SetHint(r.string());
    }
    if (key == "ShowHint") return c->SetShowHint(r.boolean());
    if (key == "Color") return c->SetColor(r.color());
    if (key == "ParentColor") return c->SetParentColor(r.boolean());
    if (key == "Caption") return c->SetCaption(r.string());
    if (key == "Font") return c->SetFont(read_font(c->Font(), r, name));
    if (key == "Align")
        return c->SetAlign(r.choice<TAlign>(
            {{"alNone", TAlign::alNone}, {"alClient", TAlign::alClient}, {"alRight", TAlign::alRight}}));
    // Events.
    if (key == "OnClick") return void(c->OnClick = handler<TNotifyEvent>(ctx, r));
    if (key == "OnMouseLeave") return void(c->OnMouseLeave = handler<TNotifyEvent>(ctx, r));
    if (key == "OnMouseEnter") return void(c->OnMouseEnter = handler<TNotifyEvent>(ctx, r));
    if (key == "OnMouseDown") return void(c->OnMouseDown = handler<TMouseEvent>(ctx, r));
    if (key == "OnMouseUp") return void(c->OnMouseUp = handler<TMouseEvent>(ctx, r));
    if (key == "OnMouseMove") return void(c->OnMouseMove = handler<TMouseMoveEvent>(ctx, r));
    if (key == "OnActivate") return void(as<TFlatTitlebar>(c, r)->OnActivate = handler<TNotifyEvent>(ctx, r));
    if (key == "OnDeactivate") return void(as<TFlatTitlebar>(c, r)->OnDeactivate = handler<TNotifyEvent>(ctx, r));
    // Per class.
    if (key == "BevelOuter")
        return as<TPanel>(c, r)->SetBevelOuter(r.choice<TBevelCut>(
            {{"bvNone", TBevelCut::bvNone}, {"bvLowered", TBevelCut::bvLowered}, {"bvRaised", TBevelCut::bvRaised}}));
    if (key == "Picture") return as<TImage>(c, r)->SetPicture(picture(ctx, r));
    if (key == "AutoSize") {
        if (auto* i = dynamic_cast<TImage*>(c)) return i->SetAutoSize(r.boolean());
        if (auto* l = dynamic_cast<TLabel*>(c)) return l->SetAutoSize(r.boolean());
        return as<TFlatScrollBox>(c, r)->SetAutoSize(r.boolean());
    }
    if (key == "Transparent") {
        if (auto* l = dynamic_cast<TLabel*>(c)) return l->SetTransparent(r.boolean());
        if (auto* p = dynamic_cast<TFlatPanel*>(c)) return p->SetTransparent(r.boolean());
        return as<TFlatScrollBox>(c, r)->SetTransparent(r.boolean());
    }
    if (key == "Glyph") return as<TFlatButton>(c, r)->Glyph()->Assign(picture(ctx, r));
    if (key == "ColorFocused") return as<TFlatButton>(c, r)->SetColorFocused(r.color());
    if (key == "ColorDown") return as<TFlatButton>(c, r)->SetColorDown(r.color());
    if (key == "ColorHighLight") return as<TFlatButton>(c, r)->SetColorHighLight(r.color());
    if (key == "ColorShadow") return as<TFlatButton>(c, r)->SetColorShadow(r.color());
    if (key == "ColorBorder") {
        if (auto* p = dynamic_cast<TFlatPanel*>(c)) return p->SetColorBorder(r.color());
        return as<TFlatButton>(c, r)->SetColorBorder(r.color());
    }
    if (key == "TitlebarColor") return as<TFlatTitlebar>(c, r)->SetTitlebarColor(r.color());
    if (key == "ActiveTextColor") return as<TFlatTitlebar>(c, r)->SetActiveTextColor(r.color());
    if (key == "InactiveTextColor") return as<TFlatTitlebar>(c, r)->SetInactiveTextColor(r.color());
    fail(name, key, "unknown property");
}

void apply(const Context& ctx, TControl* c, const std::string& key, const Json& v) {
    guarded(c->Name(), key, [&] { apply_unguarded(ctx, c, key, v); });
}

void apply_form_unguarded(const Context& ctx, const std::string& key, const Json& v) {
    TForm& form = ctx.form;
    PropertyReader r(form.Name(), key, v);
    if (key == "Left" || key == "Top" || key == "PixelsPerInch" || key == "TextHeight") {
        // The stored position is not used: the window opens centred.
        r.integer();
        return;
    }
    if (key == "ClientWidth") return form.SetClientSize(r.integer(1, kMaxClientSize), form.ClientHeight());
    if (key == "ClientHeight") return form.SetClientSize(form.ClientWidth(), r.integer(1, kMaxClientSize));
    if (key == "BorderStyle") {
        if (r.string() != "bsNone") r.bad("only bsNone is supported: the window draws its own frame");
        return;
    }
    if (key == "BorderIcons") {
        if (!v.is_array() || !v.empty()) r.bad("a window without a border has no border icons");
        return;
    }
    if (key == "Position") {
        if (r.string() != "poDesktopCenter" && r.string() != "poScreenCenter") r.bad("the window always opens centred");
        return;
    }
    if (key == "Caption") return form.SetCaption(r.string());
    if (key == "Color") return form.SetColor(r.color());
    if (key == "Font") return form.SetFont(read_font(form.Font(), r, form.Name()));
    fail(form.Name(), key, "unknown property");
}

void apply_form(const Context& ctx, const std::string& key, const Json& v) {
    guarded(ctx.form.Name(), key, [&] { apply_form_unguarded(ctx, key, v); });
}

void build_children(const Context& ctx, TControl* parent, const Json& list) {
    if (!list.is_array()) fail(parent->Name(), "children", "expects a list");
    for (const Json& entry : list) {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
            fail(parent->Name(), "children", "every child needs a \"name\"");
        const std::string name = entry["name"].get<std::string>();
        if (name.empty()) fail(parent->Name(), "children", "a child has an empty name");
        if (ctx.names.count(name)) fail(name, "", "the name is used twice");
        if (!entry.contains("class") || !entry["class"].is_string()) fail(name, "class", "missing");
        const std::string cls = entry["class"].get<std::string>();
        auto control = make_control(cls);
        if (!control) fail(name, "class", "unknown class '" + cls + "'");
        for (const auto& [key, v] : entry.items()) {
            if (key != "name" && key != "class" && key != "properties" && key != "children")
                fail(name, key, "unknown entry");
        }
        control->SetName(name);
        TControl* c = parent->InsertControl(std::move(control));
        ctx.built.push_back(c);
        ctx.names.insert(name);
        if (entry.contains("properties")) {
            const Json& props = entry["properties"];
            if (!props.is_object()) fail(name, "properties", "expects an object");
            for (const auto& [key, v] : props.items()) apply(ctx, c, key, v);
        }
        if (entry.contains("children")) build_children(ctx, c, entry["children"]);
    }
}

void build_component(const Context& ctx, const Json& entry) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
        fail(ctx.form.Name(), "components", "every component needs a \"name\"");
    const std::string name = entry["name"].get<std::string>();
    const std::string cls = text_entry(entry, "class", name);
    if (cls != "TImageList") fail(name, "class", "unknown class '" + cls + "'");
    auto list = std::make_unique<TImageList>();
    list->SetName(name);
    const Json props = entry.contains("properties") ? entry["properties"] : Json::object();
    if (!props.is_object()) fail(name, "properties", "expects an object");
    std::string strip;
    for (const auto& [key, v] : props.items()) {
        PropertyReader r(name, key, v);
        if (key == "Width") list->SetSize(r.integer(1, kMaxCoordinate), list->Height());
        else if (key == "Height") list->SetSize(list->Width(), r.integer(1, kMaxCoordinate));
        else if (key == "Picture") strip = r.string();
        else fail(name, key, "unknown property");
    }
    if (!strip.empty()) {
        try {
            list->SetStrip(LoadPicture(strip, ctx.assets), strip);
        } catch (const Exception& e) {
            fail(name, "Picture", e.what());
        }
    }
    ctx.built.push_back(list.get());
    ctx.names.insert(name);
    ctx.form.AddComponent(std::move(list));
}

void call_loaded(TControl* c) {
    c->Loaded();
    for (const auto& child : c->Controls()) call_loaded(child.get());
}

}  // namespace

Pixels LoadPicture(std::string_view name, const AssetLookup& assets) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    const std::string n(name);
    if (!assets || !assets(name, &data, &size)) throw Exception("picture '" + n + "' is not in the program");
    if (n.ends_with(".jpg") || n.ends_with(".jpeg")) return decode_jpeg(data, size, n);
    if (n.ends_with(".png")) return decode_png(data, size, n);
    throw Exception("picture '" + n + "': unknown kind of picture");
}

namespace {

void load(TForm& form, std::string_view json_text, const AssetLookup& assets) {
    Json doc;
    try {
        doc = Json::parse(json_text);
    } catch (const Json::exception& e) {
        throw Exception(std::string("resource: not valid JSON: ") + e.what());
    }
    if (!doc.is_object() || !doc.contains("form")) throw Exception("resource: no \"form\" entry");
    if (doc.contains("settings")) {
        if (!doc["settings"].is_object()) throw Exception("resource: \"settings\" must be an object");
        for (const auto& [key, v] : doc["settings"].items()) {
            if (!v.is_string()) throw Exception("resource: setting '" + key + "' must be a string");
            form.SetSetting(key, v.get<std::string>());
        }
    }
    const Json& f = doc["form"];
    if (!f.is_object()) throw Exception("resource: \"form\" must be an object");
    const std::string name = text_entry(f, "name", "(form)");
    if (name.empty()) throw Exception("resource: the form has no name");
    form.SetName(name);
    const std::string cls = text_entry(f, "class", name);
    if (cls != form.FormClassName())
        throw Exception("resource: form '" + name + "' is of class '" + cls + "', expected '" + form.FormClassName() + "'");
    const Context ctx{form, assets, {}, {}};
    if (f.contains("properties")) {
        if (!f["properties"].is_object()) fail(name, "properties", "expects an object");
        for (const auto& [key, v] : f["properties"].items()) apply_form(ctx, key, v);
    }
    if (f.contains("components")) {
        if (!f["components"].is_array()) fail(name, "components", "expects a list");
        for (const Json& entry : f["components"]) build_component(ctx, entry);
    }
    if (f.contains("children")) build_children(ctx, &form, f["children"]);

    // Bind the form's fields by name, both ways.
    const auto& fields = form.Fields();
    for (TComponent* c : ctx.built) {
        auto it = fields.find(c->Name());
        if (it == fields.end()) {
            if (fields.empty()) continue;  // a form that declares no fields takes any resource
            throw Exception("resource: control '" + c->Name() + "' has no field in " + form.FormClassName());
        }
        it->second(c);
    }
    for (const auto& [field, bind] : fields) {
        if (!ctx.names.count(field))
            throw Exception("resource: field '" + field + "' of " + form.FormClassName() + " has no control");
    }
    call_loaded(&form);
}

}  // namespace

void LoadFormResource(TForm& form, std::string_view json_text, const AssetLookup& assets) {
    try {
        load(form, json_text, assets);
    } catch (const nlohmann::json::exception& e) {
        throw Exception(std::string("resource: ") + e.what());
    }
}

}  // namespace ui
