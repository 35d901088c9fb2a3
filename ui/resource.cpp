/*
 * Builds a form's controls and image lists from a JSON description and ties them to the fields and
 * handlers of the form's class. The order in load matters: settings go into the binding first
 * because properties may refer to them, then come the form's own properties, its components and
 * its children, depth first. Each property goes through a class table, whose row pairs a reader
 * for the JSON value with the setter or event member that takes it. Context carries the form, the
 * binding and the names built so far through these steps. Once the tree stands, the fields are
 * bound by name and Loaded runs from the form downwards. The first error throws an Exception, and
 * nothing here undoes what was applied before it.
 */
#include "ui/resource.h"

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "ui/codec.h"
#include "ui/exception.h"
#include "ui/flat.h"
#include "ui/stdctrls.h"

// Contents: reading values, the property tables (one per class, one row per
// property), building the tree, binding fields, and the entry point.

namespace ui {

// An unknown name gives null instead of an exception, so that handler() can report it together
// with the control and the property that asked for it.
const ResourceBinding::Handler* ResourceBinding::find_handler(const std::string& name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

// Unlike find_handler, a missing name throws. text_or_setting catches that and throws again with
// the control and property added. The reference points into settings_, so a caller that keeps the
// text copies it.
const std::string& ResourceBinding::setting(const std::string& name) const {
    auto it = settings_.find(name);
    if (it == settings_.end()) throw Exception("resource: no setting '" + name + "'");
    return it->second;
}

namespace {

using Json = nlohmann::ordered_json;

// Positions and sizes stay well inside int, so adding them never overflows.
constexpr long long kMinCoordinate = -32768;
// The extremes leave ample room in an int: the largest Left plus the largest Width is 32767 +
// 32767 = 65534.
constexpr long long kMaxCoordinate = 32767;
// The window's own surface is allocated at once: keep it to what a screen shows.
constexpr long long kMaxClientSize = 8192;
constexpr long long kMaxFontHeight = 256;

// Lives for one call of load. It holds references and plain pointers and owns none of the objects:
// the controls in built belong to their parents, the image lists to the form.
struct Context {
    TForm& form;
    ResourceBinding& binding;
    const AssetLookup& assets;
    // Everything named so far, in the order it was built: checked for
    // duplicates as it grows, and bound to the fields at the end.
    std::vector<TComponent*> built;
    // Holds the names of the objects in built, for quick lookup. The form's own name is not
    // entered, so a child named like the form does not count as a duplicate here.
    std::set<std::string> names;
};

// Common shape of the messages about one control. For 'Panel1' and 'Left' it gives "resource:
// control 'Panel1': property 'Left': " and then the reason; an empty property drops the middle
// part, as for a name used twice.
[[noreturn]] void fail(const std::string& control, const std::string& property, const std::string& what) {
    std::string msg = "resource: control '" + control + "'";
    if (!property.empty()) msg += ": property '" + property + "'";
    throw Exception(msg + ": " + what);
}

// A string entry of a control's or the form's description ("name", "class"),
// or "" when it is missing.
std::string text_entry(const Json& entry, const char* key, const std::string& owner) {
    // The contains test has to come first: operator[] on a const JSON object has undefined
    // behaviour for a key that is not there.
    if (!entry.is_object() || !entry.contains(key)) return {};
    const Json& v = entry[key];
    if (!v.is_string()) fail(owner, key, "expects a string, got " + v.dump());
    return v.get<std::string>();
}

// ---------------------------------------------------------------- reading values

class PropertyReader {
public:
    // Keeps references, not copies. The two strings and the JSON value must outlive the reader,
    // which is why callers hold a composed name such as "Font.Height" in a local variable first.
    PropertyReader(const std::string& control, const std::string& property, const Json& value)
        : control_(control), property_(property), value_(value) {}

    // Never returns, so functions that end in a call to it, such as color and choice, need no
    // return value after it.
    [[noreturn]] void bad(const std::string& what) const { fail(control_, property_, what); }

    // Whole numbers only, and never narrowed: a value outside lo...hi is an
    // error rather than a different number.
    int integer(long long lo = kMinCoordinate, long long hi = kMaxCoordinate) const {
        // Refuses any number stored as floating point, so 5.0 is an error although it is whole.
        if (!value_.is_number_integer()) bad("expects an integer, got " + value_.dump());
        // The library keeps non-negative numbers as unsigned 64-bit values. Read as long long,
        // 18446744073709551615 would turn into -1 and pass a lower bound of -32768, so the upper
        // bound is first compared unsigned. The cast of hi needs hi to be zero or more, which
        // holds for the bounds used here.
        const bool above = value_.is_number_unsigned() && value_.get<unsigned long long>() > static_cast<unsigned long long>(hi);
        if (above || value_.get<long long>() < lo || value_.get<long long>() > hi)
            bad("expects an integer in " + std::to_string(lo) + "..." + std::to_string(hi) + ", got " + value_.dump());
        // Cannot lose anything as long as lo and hi themselves fit an int, as the limits used here
        // do.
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
        // A number must lie in 0...16777215 (0xFFFFFF), so 16777216 is refused. Whatever is not an
        // integer is then expected to be one of the names below; 1.5 therefore fails with "expects
        // a string".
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
    // The names are compared exactly, case included. Callers write E out because the compiler
    // cannot deduce it from the nested braces of the list.
    template <typename E>
    E choice(std::initializer_list<std::pair<const char*, E>> options) const {
        const std::string s = string();
        for (const auto& [name, v] : options)
            if (s == name) return v;
        bad("unknown value '" + s + "'");
    }
    const Json& json() const { return value_; }
    const std::string& control() const { return control_; }

private:
    const std::string& control_;
    const std::string& property_;
    const Json& value_;
};

// Starts from the font the object has now, so a key left out keeps its value: {"Style":
// ["fsBold"]} changes the style and leaves name, height, charset and colour alone. The result is
// returned and set by the caller, so an error in any key leaves the object's font as it was.
TFont read_font(const TFont& base, const PropertyReader& r) {
    if (!r.json().is_object()) r.bad("expects an object");
    const std::string& control = r.control();
    TFont f = base;
    for (const auto& [key, v] : r.json().items()) {
        const std::string prop = "Font." + key;
        PropertyReader sub(control, prop, v);
        if (key == "Name") f.Name = sub.string();
        else if (key == "Height") {
            // The bounds run from -256 to 256 and so include 0, which needs the check of its own
            // on the next line.
            f.Height = sub.integer(-kMaxFontHeight, kMaxFontHeight);
            if (f.Height == 0) sub.bad("a font needs a height");
        } else if (key == "Charset") f.Charset = sub.string();
        else if (key == "Color") f.Color = sub.color();
        else if (key == "Style") {
            if (!v.is_array()) sub.bad("expects a list of styles");
            // The list replaces the inherited styles rather than adding to them: an empty list
            // switches them all off. A style listed twice does no harm, since the bits are
            // combined with or.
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

// An Exception from load_picture is thrown again through bad, so that a picture that fails to load
// is reported with the control and the property that wanted it.
Pixels read_picture(const Context& ctx, const PropertyReader& r) {
    try {
        return load_picture(r.string(), ctx.assets);
    } catch (const Exception& e) {
        r.bad(e.what());
    }
}

// Readers the table rows name: each turns a JSON value into a property's value.
int coordinate(Context&, const PropertyReader& r) { return r.integer(); }
// Zero is allowed for a control's width or height; a negative value is not.
int extent(Context&, const PropertyReader& r) { return r.integer(0, kMaxCoordinate); }
// The window's client area needs at least one pixel each way, unlike a control, and stops at 8192.
int client_extent(Context&, const PropertyReader& r) { return r.integer(1, kMaxClientSize); }
bool boolean(Context&, const PropertyReader& r) { return r.boolean(); }
std::string text(Context&, const PropertyReader& r) { return r.string(); }
TColor color(Context&, const PropertyReader& r) { return r.color(); }
TCursor cursor(Context&, const PropertyReader& r) {
    return r.choice<TCursor>(
        {{"crDefault", TCursor::crDefault}, {"crArrow", TCursor::crArrow}, {"crHandPoint", TCursor::crHandPoint}});
}
TAlign align(Context&, const PropertyReader& r) {
    return r.choice<TAlign>({{"alNone", TAlign::alNone}, {"alClient", TAlign::alClient}, {"alRight", TAlign::alRight}});
}
TBevelCut bevel(Context&, const PropertyReader& r) {
    return r.choice<TBevelCut>(
        {{"bvNone", TBevelCut::bvNone}, {"bvLowered", TBevelCut::bvLowered}, {"bvRaised", TBevelCut::bvRaised}});
}
Pixels picture(Context& ctx, const PropertyReader& r) { return read_picture(ctx, r); }
// A text given as is, or by the name of one of the resource's settings.
std::string text_or_setting(Context& ctx, const PropertyReader& r) {
    // A plain string is the text itself. {"setting": "Home"} stands for the text stored under Home
    // in the resource's settings, which load has put into the binding by now. An object with any
    // further entry is refused, so a stray key is not silently dropped.
    const Json& v = r.json();
    if (!v.is_object()) return r.string();
    if (v.size() != 1 || !v.contains("setting") || !v["setting"].is_string())
        r.bad("expects a string or {\"setting\": name}");
    try {
        return ctx.binding.setting(v["setting"].get<std::string>());
    } catch (const Exception& e) {
        r.bad(e.what());
    }
}
// Gives a copy of the named handler. The stored variant must hold exactly the type Event:
// std::get_if does not convert, so a click handler of another signature ends in the second error.
// A name without a handler stops the load instead of leaving a control that does nothing.
template <typename Event>
Event handler(Context& ctx, const PropertyReader& r) {
    const std::string name = r.string();
    const ResourceBinding::Handler* h = ctx.binding.find_handler(name);
    if (!h) r.bad("no handler '" + name + "' in " + ctx.form.FormClassName());
    if (const Event* typed = std::get_if<Event>(h)) return *typed;
    r.bad("handler '" + name + "' does not fit this event");
}

// ---------------------------------------------------------------- property tables

// How one property is read and applied to an object of the table's class.
template <typename Base>
using Apply = std::function<void(Context&, Base&, const PropertyReader&)>;

// A property set through a setter, its value read by `read`.
template <typename Base, typename C, typename V, typename Read>
Apply<Base> setter(void (C::*set)(V), Read read) {
    // C is the class that declares the setter, deduced from the member pointer, and may be derived
    // from Base. The static_cast is unchecked: it holds because build_children applies a table to
    // the very object that table's make created. A row placed under the wrong class would make it
    // undefined behaviour.
    return [set, read](Context& ctx, Base& object, const PropertyReader& r) { (static_cast<C&>(object).*set)(read(ctx, r)); };
}
// An event bound to one of the binding's handlers.
template <typename Base, typename C, typename Event>
Apply<Base> event(Event C::*member) {
    // The cast relies on the same match of row and object as in setter. The handler's type comes
    // from the member, so a row cannot ask for a type its event does not have.
    return [member](Context& ctx, Base& object, const PropertyReader& r) {
        static_cast<C&>(object).*member = handler<Event>(ctx, r);
    };
}
// A value that is checked and then left alone (the window decides it itself).
template <typename Base>
Apply<Base> checked(std::function<void(const PropertyReader&)> check) {
    return [check](Context&, Base&, const PropertyReader& r) { check(r); };
}

// A class the resource may name: how to make one, its own properties, and
// the class whose properties it also has.
template <typename Base>
struct ClassTable {
    std::string name;
    // Null ends the chain. The table pointed to must outlive this one; control_table's static
    // does.
    const ClassTable* base;
    // Empty in the tables for TControl and TForm. That is fine because build_children takes its
    // tables from control_classes, where each row has a make.
    std::function<std::unique_ptr<Base>()> make;
    // std::less<> lets find look up a string_view without building a std::string for it.
    std::map<std::string, Apply<Base>, std::less<>> properties;

    // Looks in the class's own rows first and then up the chain, so a row here would hide one of
    // the same name in the base. "Left" on a TLabel is missing from TLabel's rows and is found in
    // TControl's.
    const Apply<Base>* find(std::string_view property) const {
        for (const ClassTable* t = this; t; t = t->base) {
            auto it = t->properties.find(property);
            if (it != t->properties.end()) return &it->second;
        }
        return nullptr;
    }
};

using ControlTable = ClassTable<TControl>;
template <typename C>
std::unique_ptr<TControl> make() { return std::make_unique<C>(); }

// The properties every control has.
const ControlTable& control_table() {
    using B = TControl;
    static const ControlTable table{
        "TControl", nullptr, nullptr,
        {
            {"Left", setter<B>(&TControl::SetLeft, coordinate)},
            {"Top", setter<B>(&TControl::SetTop, coordinate)},
            {"Width", setter<B>(&TControl::SetWidth, extent)},
            {"Height", setter<B>(&TControl::SetHeight, extent)},
            {"Visible", setter<B>(&TControl::SetVisible, boolean)},
            {"Enabled", setter<B>(&TControl::SetEnabled, boolean)},
            {"Cursor", setter<B>(&TControl::SetCursor, cursor)},
            {"Hint", setter<B>(&TControl::SetHint, text_or_setting)},
            {"ShowHint", setter<B>(&TControl::SetShowHint, boolean)},
            {"Color", setter<B>(&TControl::SetColor, color)},
            {"ParentColor", setter<B>(&TControl::SetParentColor, boolean)},
            {"Caption", setter<B>(&TControl::SetCaption, text)},
            {"Font", [](Context&, TControl& c, const PropertyReader& r) { c.SetFont(read_font(c.Font(), r)); }},
            {"Align", setter<B>(&TControl::SetAlign, align)},
            {"OnClick", event<B>(&TControl::OnClick)},
            {"OnMouseEnter", event<B>(&TControl::OnMouseEnter)},
            {"OnMouseLeave", event<B>(&TControl::OnMouseLeave)},
            {"OnMouseDown", event<B>(&TControl::OnMouseDown)},
            {"OnMouseUp", event<B>(&TControl::OnMouseUp)},
            {"OnMouseMove", event<B>(&TControl::OnMouseMove)},
        }};
    return table;
}

// Every class a control of the resource may have, with its own properties.
const std::vector<ControlTable>& control_classes() {
    using B = TControl;
    const ControlTable* base = &control_table();
    // To let the resource name a new class, add a row here; find_class and the check for misplaced
    // properties in apply both go through this list. It is built once and then constant, so
    // pointers to its elements stay valid.
    static const std::vector<ControlTable> tables{
        {"TPanel", base, make<TPanel>, {{"BevelOuter", setter<B>(&TPanel::SetBevelOuter, bevel)}}},
        {"TImage", base, make<TImage>,
         {{"Picture", setter<B>(&TImage::SetPicture, picture)}, {"AutoSize", setter<B>(&TImage::SetAutoSize, boolean)}}},
        {"TLabel", base, make<TLabel>,
         {{"Transparent", setter<B>(&TLabel::SetTransparent, boolean)},
          {"AutoSize", setter<B>(&TLabel::SetAutoSize, boolean)}}},
        {"TFlatButton", base, make<TFlatButton>,
         {{"Glyph", [](Context& ctx, TControl& c, const PropertyReader& r) {
               // A glyph is assigned into the object the button already has, not passed to a
               // setter, hence a function of its own in place of setter.
               static_cast<TFlatButton&>(c).Glyph()->Assign(read_picture(ctx, r));
           }},
          {"ColorFocused", setter<B>(&TFlatButton::SetColorFocused, color)},
          {"ColorDown", setter<B>(&TFlatButton::SetColorDown, color)},
          {"ColorBorder", setter<B>(&TFlatButton::SetColorBorder, color)},
          {"ColorHighLight", setter<B>(&TFlatButton::SetColorHighLight, color)},
          {"ColorShadow", setter<B>(&TFlatButton::SetColorShadow, color)}}},
        {"TFlatPanel", base, make<TFlatPanel>,
         {{"Transparent", setter<B>(&TFlatPanel::SetTransparent, boolean)},
          {"ColorBorder", setter<B>(&TFlatPanel::SetColorBorder, color)}}},
        {"TFlatScrollBox", base, make<TFlatScrollBox>,
         {{"Transparent", setter<B>(&TFlatScrollBox::SetTransparent, boolean)},
          {"AutoSize", setter<B>(&TFlatScrollBox::SetAutoSize, boolean)}}},
        {"TFlatScrollbar", base, make<TFlatScrollbar>, {}},
        {"TFlatTitlebar", base, make<TFlatTitlebar>,
         {{"TitlebarColor", setter<B>(&TFlatTitlebar::SetTitlebarColor, color)},
          {"ActiveTextColor", setter<B>(&TFlatTitlebar::SetActiveTextColor, color)},
          {"InactiveTextColor", setter<B>(&TFlatTitlebar::SetInactiveTextColor, color)},
          {"OnActivate", event<B>(&TFlatTitlebar::OnActivate)},
          {"OnDeactivate", event<B>(&TFlatTitlebar::OnDeactivate)}}},
    };
    return tables;
}

// Searches the classes a child may have. TControl and TForm are not among them, so a resource that
// names either for a child gets "unknown class".
const ControlTable* find_class(const std::string& name) {
    for (const ControlTable& t : control_classes())
        if (t.name == name) return &t;
    return nullptr;
}

// The window itself.
const ClassTable<TForm>& form_table() {
    using B = TForm;
    // The value has no effect but must still be an integer in the coordinate range: 96 passes,
    // "96" and 40000 are errors.
    auto ignored = [](const PropertyReader& r) { r.integer(); };
    static const ClassTable<TForm> table{
        "TForm", nullptr, nullptr,
        {
            // The stored position is not used: the window opens centred.
            {"Left", checked<B>(ignored)},
            {"Top", checked<B>(ignored)},
            {"PixelsPerInch", checked<B>(ignored)},
            {"TextHeight", checked<B>(ignored)},
            {"ClientWidth", [](Context& ctx, TForm& f, const PropertyReader& r) {
                 // Each of the two entries sets its own dimension and hands the other back
                 // unchanged, so ClientWidth and ClientHeight may stand in either order.
                 f.SetClientSize(client_extent(ctx, r), f.ClientHeight());
             }},
            {"ClientHeight", [](Context& ctx, TForm& f, const PropertyReader& r) {
                 f.SetClientSize(f.ClientWidth(), client_extent(ctx, r));
             }},
            {"BorderStyle", checked<B>([](const PropertyReader& r) {
                 if (r.string() != "bsNone") r.bad("only bsNone is supported: the window draws its own frame");
             })},
            {"BorderIcons", checked<B>([](const PropertyReader& r) {
                 if (!r.json().is_array() || !r.json().empty()) r.bad("a window without a border has no border icons");
             })},
            {"Position", checked<B>([](const PropertyReader& r) {
                 if (r.string() != "poDesktopCenter" && r.string() != "poScreenCenter") r.bad("the window always opens centred");
             })},
            {"Caption", setter<B>(&TControl::SetCaption, text)},
            {"Color", setter<B>(&TControl::SetColor, color)},
            {"Font", [](Context&, TForm& f, const PropertyReader& r) { f.SetFont(read_font(f.Font(), r)); }},
        }};
    return table;
}

// Applies one property through the class's table. Every check in the rows
// is meant to come before the JSON library could object; should one be
// missing, its error still names the control and property.
template <typename Base>
void apply(Context& ctx, const ClassTable<Base>& table, Base& object, const std::string& name, const std::string& key,
           const Json& v) {
    PropertyReader r(name, key, v);
    const Apply<Base>* row = table.find(key);
    // No row means either a misspelling or a property that belongs elsewhere, and the messages
    // tell them apart: "Glyph" on a TLabel is not a property of this class, while "Glpyh" is
    // unknown.
    if (!row) {
        // The search through the other classes makes sense for controls; for the form's table the
        // compiler leaves it out.
        if constexpr (std::is_same_v<Base, TControl>) {
            for (const ControlTable& other : control_classes())
                if (other.find(key)) r.bad("is not a property of this class");
        }
        r.bad("unknown property");
    }
    // Catches the JSON library's errors and nothing else. An Exception thrown by a reader already
    // names the control and property and passes through unchanged.
    try {
        (*row)(ctx, object, r);
    } catch (const nlohmann::json::exception& e) {
        r.bad(e.what());
    }
}

// ---------------------------------------------------------------- building the tree

void build_children(Context& ctx, TControl* parent, const Json& list) {
    // Works through the list in the order written and calls itself for each child's own children,
    // so a parent stands in built before its descendants.
    if (!list.is_array()) fail(parent->Name(), "children", "expects a list");
    for (const Json& entry : list) {
        // A child without a usable name cannot be named in the message, so the parent is named
        // instead.
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
            fail(parent->Name(), "children", "every child needs a \"name\"");
        const std::string name = entry["name"].get<std::string>();
        if (name.empty()) fail(parent->Name(), "children", "a child has an empty name");
        if (ctx.names.count(name)) fail(name, "", "the name is used twice");
        if (!entry.contains("class") || !entry["class"].is_string()) fail(name, "class", "missing");
        const std::string cls = entry["class"].get<std::string>();
        const ControlTable* table = find_class(cls);
        if (!table) fail(name, "class", "unknown class '" + cls + "'");
        // Refuses unknown entries, so that a misspelt "propertes" is an error and not a control
        // with default values.
        for (const auto& [key, v] : entry.items()) {
            if (key != "name" && key != "class" && key != "properties" && key != "children")
                fail(name, key, "unknown entry");
        }
        auto control = table->make();
        control->SetName(name);
        // The parent takes ownership and control is empty from here on, so the rest works through
        // the returned pointer. Properties are therefore applied to a control that already has its
        // parent.
        TControl* c = parent->InsertControl(std::move(control));
        ctx.built.push_back(c);
        // Entered before the children are built, so a descendant with the same name as this
        // control is refused.
        ctx.names.insert(name);
        if (entry.contains("properties")) {
            const Json& props = entry["properties"];
            if (!props.is_object()) fail(name, "properties", "expects an object");
            // ordered_json keeps the order of the text, so the setters run in the order the
            // resource lists the properties, not in the order of the table.
            for (const auto& [key, v] : props.items()) apply(ctx, *table, *c, name, key, v);
        }
        if (entry.contains("children")) build_children(ctx, c, entry["children"]);
    }
}

// Builds one image list. The form receives it as the last step, so a list that fails part of the
// way is simply destroyed with the local pointer.
void build_component(Context& ctx, const Json& entry) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string())
        fail(ctx.form.Name(), "components", "every component needs a \"name\"");
    const std::string name = entry["name"].get<std::string>();
    const std::string cls = text_entry(entry, "class", name);
    if (cls != "TImageList") fail(name, "class", "unknown class '" + cls + "'");
    // Components and controls share one set of names. Components are built first, so a clash
    // between the two is reported when the control is reached.
    if (ctx.names.count(name)) fail(name, "", "the name is used twice");
    auto list = std::make_unique<TImageList>();
    list->SetName(name);
    // A missing entry becomes an empty object, so the loop below needs no special case.
    const Json props = entry.contains("properties") ? entry["properties"] : Json::object();
    if (!props.is_object()) fail(name, "properties", "expects an object");
    // The picture's name is only noted in the loop and loaded after it, so SetStrip runs with the
    // final Width and Height even when Picture is listed before them.
    std::string strip;
    for (const auto& [key, v] : props.items()) {
        PropertyReader r(name, key, v);
        if (key == "Width") list->SetSize(r.integer(1, kMaxCoordinate), list->Height());
        else if (key == "Height") list->SetSize(list->Width(), r.integer(1, kMaxCoordinate));
        else if (key == "Picture") strip = r.string();
        else fail(name, key, "unknown property");
    }
    // An empty name counts as no picture, and the list then stays without a strip.
    if (!strip.empty()) {
        try {
            list->SetStrip(load_picture(strip, ctx.assets), strip);
        } catch (const Exception& e) {
            fail(name, "Picture", e.what());
        }
    }
    // The pointer has to be taken before the move below, which leaves list empty. The object
    // itself stays where it is, so the pointer remains good while the form keeps the component.
    ctx.built.push_back(list.get());
    ctx.names.insert(name);
    ctx.form.AddComponent(std::move(list));
}

// Fills the binding's fields by name: every field must find its control.
void bind_fields(const Context& ctx) {
    // Checks both directions in two passes. The first goes from the built objects to the fields
    // and lets an object without a field pass; the second goes from the fields to the names and
    // refuses a field whose object was never built.
    const auto& fields = ctx.binding.fields();
    const std::string form_class = ctx.form.FormClassName();
    for (TComponent* c : ctx.built) {
        // A control the window's code never touches (a text line, a
        // decoration) needs no field: the resource alone places it.
        auto it = fields.find(c->Name());
        if (it == fields.end()) continue;
        // The field's function stores the pointer and reports false when the object is not of the
        // field's class.
        if (!it->second(c))
            throw Exception("resource: control '" + c->Name() + "' does not have the class of its field in " + form_class);
    }
    for (const auto& [field, bind] : fields) {
        if (!ctx.names.count(field))
            throw Exception("resource: field '" + field + "' of " + form_class + " has no control");
    }
}

// The parent's Loaded runs before those of its children. load calls this after bind_fields, so the
// fields are already set when the first Loaded runs.
void call_loaded(TControl* c) {
    c->Loaded();
    for (const auto& child : c->Controls()) call_loaded(child.get());
}

void load(TForm& form, std::string_view json_text, const AssetLookup& assets, ResourceBinding& binding) {
    Json doc;
    try {
        // Caught here and not in load_form_resource, so that malformed text gets a message of its
        // own.
        doc = Json::parse(json_text);
    } catch (const Json::exception& e) {
        throw Exception(std::string("resource: not valid JSON: ") + e.what());
    }
    if (!doc.is_object() || !doc.contains("form")) throw Exception("resource: no \"form\" entry");
    // Must come before any property is applied: text_or_setting looks the names up in the binding
    // at that moment.
    if (doc.contains("settings")) {
        if (!doc["settings"].is_object()) throw Exception("resource: \"settings\" must be an object");
        for (const auto& [key, v] : doc["settings"].items()) {
            if (!v.is_string()) throw Exception("resource: setting '" + key + "' must be a string");
            binding.set_setting(key, v.get<std::string>());
        }
    }
    const Json& f = doc["form"];
    if (!f.is_object()) throw Exception("resource: \"form\" must be an object");
    // The name is not known yet, so "(form)" stands for it if the entry is not a string. A missing
    // name and an empty one both come back as "" and end in the same error.
    const std::string name = text_entry(f, "name", "(form)");
    if (name.empty()) throw Exception("resource: the form has no name");
    form.SetName(name);
    const std::string cls = text_entry(f, "class", name);
    // The handlers and fields in the binding are meant for one form class, so a resource for
    // another is refused before any property, component or child is handled.
    if (cls != form.FormClassName())
        throw Exception("resource: form '" + name + "' is of class '" + cls + "', expected '" + form.FormClassName() + "'");
    Context ctx{form, binding, assets, {}, {}};
    if (f.contains("properties")) {
        if (!f["properties"].is_object()) fail(name, "properties", "expects an object");
        // Done before the components and children, so the form has its size, colour and font when
        // the first control is inserted.
        for (const auto& [key, v] : f["properties"].items()) apply(ctx, form_table(), form, name, key, v);
    }
    if (f.contains("components")) {
        if (!f["components"].is_array()) fail(name, "components", "expects a list");
        for (const Json& entry : f["components"]) build_component(ctx, entry);
    }
    if (f.contains("children")) build_children(ctx, &form, f["children"]);
    bind_fields(ctx);
    call_loaded(&form);
}

}  // namespace

// Entry point. JSON library errors that were not turned into an Exception closer to their source
// are turned into one here, without a control's name, so a caller need not know the library's
// types. The settings stay in the binding after the load.
void load_form_resource(TForm& form, std::string_view json_text, const AssetLookup& assets, ResourceBinding& binding) {
    try {
        load(form, json_text, assets, binding);
    } catch (const nlohmann::json::exception& e) {
        throw Exception(std::string("resource: ") + e.what());
    }
}

}  // namespace ui
