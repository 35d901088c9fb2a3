// The resource loader: good resources build the tree; bad ones fail loudly,
// naming the control and the property.
#include <gtest/gtest.h>

#include <string>

#if !defined(_WIN32)
#  include <dlfcn.h>
#endif

#include "ui/codec.h"
#include "ui/exception.h"
#include "ui/flat.h"
#include "ui/resource.h"
#include "window/embedded.h"

namespace {

// A form with a few handlers and no declared fields, like a small dialog.
class SmallForm : public ui::TForm {
public:
    // Handlers are registered in the constructor so that their names are known before load runs.
    // The two have different signatures on purpose: "Pressed" fits OnMouseDown, and a case below
    // assigns it to OnClick to provoke the wrong-kind error.
    SmallForm() {
        binding.register_handler("Clicked", ui::TNotifyEvent([this](ui::TObject*) { ++clicks; }));
        binding.register_handler("Pressed", ui::TMouseEvent([](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {}));
    }
    // The loader compares this with the "class" entry of the form in the JSON, so it has to agree
    // with the name that wrap writes.
    std::string FormClassName() const override { return "TSmallForm"; }
    // Pictures are looked up among the program's own embedded resources, so names such as quit.png
    // in the tests refer to real files there.
    void load(const std::string& json) { ui::load_form_resource(*this, json, infofile::resource_lookup, binding); }
    // The "Clicked" handler held here captures this, so the form must stay at one address for as
    // long as the handler can be called.
    ui::ResourceBinding binding;
    int clicks = 0;
};

// Puts child controls into an otherwise valid form, so that a case only spells out what it tests.
// The argument is the inside of a JSON list: several children are separated by commas, and an
// empty string gives an empty list. "Address" is the only setting defined, which is why asking for
// "Nope" fails.
std::string wrap(const std::string& children) {
    return R"({"settings": {"Address": "example.org"},
               "form": {"name": "Small", "class": "TSmallForm",
                        "properties": {"ClientWidth": 100, "ClientHeight": 80},
                        "children": [)" +
           children + "]}}";
}

// Returns the loader's message, or "" when the load succeeds. Each call builds a new form, so
// names from an earlier load cannot cause a duplicate. Only ui::Exception is caught; an exception
// of an unrelated type escapes and fails the test, so the loader has to turn library errors into
// its own.
std::string load_error(const std::string& json) {
    SmallForm form;
    try {
        form.load(json);
    } catch (const ui::Exception& e) {
        return e.what();
    }
    return "";
}

// One nested resource covers plain numbers, an enumerated value, a picture, a setting, both kinds
// of handler and a partial font.
TEST(Resource, BuildsControlsWithTheirPropertiesAndHandlers) {
    SmallForm form;
    form.load(wrap(R"(
        {"name": "Panel", "class": "TPanel", "properties": {"Left": 5, "Top": 6, "Width": 50, "Height": 40,
                                                           "Color": 5485822, "BevelOuter": "bvNone"},
         "children": [
           {"name": "Go", "class": "TFlatButton", "properties": {"Left": 1, "Top": 2, "Width": 17, "Height": 17,
                                                                "Glyph": "quit.png", "Hint": {"setting": "Address"},
                                                                "ShowHint": true, "OnClick": "Clicked",
                                                                "OnMouseDown": "Pressed", "Cursor": "crHandPoint"}},
           {"name": "Text", "class": "TLabel", "properties": {"Caption": "Hola", "Font": {"Style": ["fsBold", "fsItalic"]}}}
         ]})"));
    // The form finds controls by name at any depth, as Go and Text are children of the panel. The
    // cast gives null both for a missing control and for one of another class, so the single
    // assertion below covers both before anything is dereferenced.
    auto* panel = dynamic_cast<ui::TPanel*>(form.FindComponent("Panel"));
    auto* go = dynamic_cast<ui::TFlatButton*>(form.FindComponent("Go"));
    auto* text = dynamic_cast<ui::TLabel*>(form.FindComponent("Text"));
    ASSERT_TRUE(panel && go && text);
    EXPECT_EQ(panel->FormRect(), ui::TRect::Bounds(5, 6, 50, 40));
    EXPECT_EQ(panel->Color(), 5485822);
    EXPECT_EQ(go->Parent(), panel);
    // Positions in the resource are relative to the parent, while FormRect is relative to the
    // form: the panel's 5, 6 plus the button's 1, 2 gives 6, 8.
    EXPECT_EQ(go->FormRect(), ui::TRect::Bounds(6, 8, 17, 17));
    EXPECT_EQ(go->Glyph()->Width(), 17);
    // The hint was given as {"setting": "Address"}, so this text comes from the settings block in
    // wrap.
    EXPECT_EQ(go->Hint(), "example.org");
    EXPECT_EQ(go->Cursor(), ui::TCursor::crHandPoint);
    // Calling the event directly shows that the name "Clicked" was bound to this form's own
    // handler, without sending any input.
    go->OnClick(go);
    EXPECT_EQ(form.clicks, 1);
    // The resource gives only the style, so both listed flags must be combined while the other
    // font values stay as inherited.
    EXPECT_EQ(text->Font().Style, ui::fsBold | ui::fsItalic);
    EXPECT_EQ(text->Font().Name, "MS Sans Serif") << "the rest of the font comes from the form";
    // The resource gives the label no Width or Height, so both sizes here come from the caption
    // and font.
    EXPECT_GT(text->Width(), 0) << "labels size themselves to their text";
    EXPECT_EQ(text->Height(), 13);
}

// Messages are part of the contract here: whoever edits a resource finds the mistake by the
// control and property named in them.
TEST(Resource, BadResourcesNameTheControlAndProperty) {
    struct Case {
        const char* what;
        std::string json;
        const char* message;
    };
    // The large numbers are chosen so that a careless conversion would look valid. 4294967306 is
    // 2^32 + 10, which cut to 32 bits becomes a plausible Left of 10. 18446744073709551615 is 2^64
    // - 1, which read as signed becomes -1. The colour 16777216 is 0x1000000, one above the
    // largest 24-bit value.
    const Case cases[] = {
        {"not JSON", "{\"form\": ", "resource: not valid JSON"},
        {"wrong form class", R"({"form": {"name": "Small", "class": "TOtherForm"}})",
         "resource: form 'Small' is of class 'TOtherForm', expected 'TSmallForm'"},
        {"unknown class", wrap(R"({"name": "Label95", "class": "TLable"})"),
         "resource: control 'Label95': property 'class': unknown class 'TLable'"},
        {"unknown property", wrap(R"({"name": "Label95", "class": "TLabel", "properties": {"Captoin": "x"}})"),
         "resource: control 'Label95': property 'Captoin': unknown property"},
        {"property of another class", wrap(R"({"name": "Label95", "class": "TLabel", "properties": {"Glyph": "quit.png"}})"),
         "resource: control 'Label95': property 'Glyph': is not a property of this class"},
        {"wrong type", wrap(R"({"name": "Panel1", "class": "TPanel", "properties": {"Left": "ten"}})"),
         "resource: control 'Panel1': property 'Left': expects an integer, got \"ten\""},
        {"unknown colour", wrap(R"({"name": "Panel1", "class": "TPanel", "properties": {"Color": "clOrange"}})"),
         "resource: control 'Panel1': property 'Color': unknown colour 'clOrange'"},
        {"colour out of range", wrap(R"({"name": "Panel1", "class": "TPanel", "properties": {"Color": 16777216}})"),
         "resource: control 'Panel1': property 'Color': colour out of range: 16777216"},
        {"unknown handler", wrap(R"({"name": "Go", "class": "TFlatButton", "properties": {"OnClick": "GoClick"}})"),
         "resource: control 'Go': property 'OnClick': no handler 'GoClick' in TSmallForm"},
        {"handler of the wrong kind", wrap(R"({"name": "Go", "class": "TFlatButton", "properties": {"OnClick": "Pressed"}})"),
         "resource: control 'Go': property 'OnClick': handler 'Pressed' does not fit this event"},
        {"missing picture", wrap(R"({"name": "Image1", "class": "TImage", "properties": {"Picture": "nada.png"}})"),
         "resource: control 'Image1': property 'Picture': picture 'nada.png' is not in the program"},
        {"picture that does not decode",
         wrap(R"({"name": "Image1", "class": "TImage", "properties": {"Picture": "InfofileForm.json"}})"),
         "resource: control 'Image1': property 'Picture': picture 'InfofileForm.json': unknown kind of picture"},
        {"duplicate name",
         wrap(R"({"name": "Panel1", "class": "TPanel"}, {"name": "Panel1", "class": "TLabel"})"),
         "resource: control 'Panel1': the name is used twice"},
        {"unknown font", wrap(R"({"name": "L", "class": "TLabel", "properties": {"Font": {"Name": "Comic"}}})"),
         "resource: control 'L': property 'Font': font 'Comic' is not available"},
        {"unknown font style", wrap(R"({"name": "L", "class": "TLabel", "properties": {"Font": {"Style": ["fsBlink"]}}})"),
         "resource: control 'L': property 'Font.Style': unknown value 'fsBlink'"},
        {"missing setting", wrap(R"({"name": "L", "class": "TLabel", "properties": {"Hint": {"setting": "Nope"}}})"),
         "resource: control 'L': property 'Hint': resource: no setting 'Nope'"},
        {"a child without a name", wrap(R"({"class": "TLabel"})"),
         "resource: control 'Small': property 'children': every child needs a \"name\""},
        {"unknown entry", wrap(R"({"name": "L", "class": "TLabel", "props": {}})"),
         "resource: control 'L': property 'props': unknown entry"},
        // Values of the wrong kind where the JSON library itself would object.
        {"a number for the form's name", R"({"form": {"name": 5, "class": "TSmallForm"}})",
         "resource: control '(form)': property 'name': expects a string, got 5"},
        {"a number for a component's class",
         R"({"form": {"name": "Small", "class": "TSmallForm", "components": [{"name": "Strip", "class": 7}]}})",
         "resource: control 'Strip': property 'class': expects a string, got 7"},
        {"components that are not a list", R"({"form": {"name": "Small", "class": "TSmallForm", "components": 1}})",
         "resource: control 'Small': property 'components': expects a list"},
        {"settings that are not an object", R"({"settings": ["a"], "form": {"name": "Small", "class": "TSmallForm"}})",
         "resource: \"settings\" must be an object"},
        // Integers are never narrowed into something else.
        {"a negative window width",
         R"({"form": {"name": "Small", "class": "TSmallForm", "properties": {"ClientWidth": -1}}})",
         "resource: control 'Small': property 'ClientWidth': expects an integer in 1...8192, got -1"},
        {"a position beyond int", wrap(R"({"name": "Panel1", "class": "TPanel", "properties": {"Left": 4294967306}})"),
         "resource: control 'Panel1': property 'Left': expects an integer in -32768...32767, got 4294967306"},
        {"a negative size", wrap(R"({"name": "Panel1", "class": "TPanel", "properties": {"Height": -5}})"),
         "resource: control 'Panel1': property 'Height': expects an integer in 0...32767, got -5"},
        {"the largest unsigned number",
         wrap(R"({"name": "Panel1", "class": "TPanel", "properties": {"Width": 18446744073709551615}})"),
         "resource: control 'Panel1': property 'Width': expects an integer in 0...32767, got 18446744073709551615"},
        {"a colour that wraps round", wrap(R"({"name": "Panel1", "class": "TPanel", "properties": {"Color": 18446744073709551615}})"),
         "resource: control 'Panel1': property 'Color': colour out of range: 18446744073709551615"},
        {"a font without a height", wrap(R"({"name": "L", "class": "TLabel", "properties": {"Font": {"Height": 0}}})"),
         "resource: control 'L': property 'Font.Height': a font needs a height"},
    };
    for (const Case& c : cases) {
        // Searching backwards from position 0 can match only at the start, so the expected text is
        // a prefix and the loader may add detail after it. A load that wrongly succeeds gives "",
        // which matches no prefix and fails. The second load runs only when the check fails, to
        // show the text.
        EXPECT_EQ(load_error(c.json).rfind(c.message, 0), 0u) << c.what << ": got \"" << load_error(c.json) << "\"";
    }
}

// The real window's fields are checked both ways against the resource.
class FieldsForm : public ui::TForm {
public:
    // Binds the name to the member itself, not to its present null value: loading has to fill go,
    // as the test checks afterwards.
    FieldsForm() { binding.field("Go", go); }
    // Uses the same class name as SmallForm so that wrap serves both forms.
    std::string FormClassName() const override { return "TSmallForm"; }
    void load(const std::string& json) { ui::load_form_resource(*this, json, infofile::resource_lookup, binding); }
    ui::ResourceBinding binding;
    // The declared type matters as well as the name: a control called Go that is a TLabel is
    // refused.
    ui::TFlatButton* go = nullptr;
};

// A declared field must find a control of its name and class, while a control without a field is
// accepted.
TEST(Resource, FieldsAndControlsMustMatch) {
    struct Case {
        std::string children;
        const char* message;
    };
    // An empty message marks a resource that must load.
    const Case cases[] = {
        {R"({"name": "Go", "class": "TFlatButton"})", ""},
        {R"({"name": "Go", "class": "TLabel"})", "resource: control 'Go' does not have the class of its field in TSmallForm"},
        // Text lines and decoration need no field.
        {R"({"name": "Go", "class": "TFlatButton"}, {"name": "Extra", "class": "TLabel"})", ""},
        {R"({"name": "Other", "class": "TFlatButton"})", "resource: field 'Go' of TSmallForm has no control"},
    };
    for (const Case& c : cases) {
        // A new form for each case keeps go null until that case's own load sets it.
        FieldsForm form;
        std::string error;
        try {
            form.load(wrap(c.children));
        } catch (const ui::Exception& e) {
            error = e.what();
        }
        // The whole message is compared here, unlike the prefix check for bad resources. With no
        // exception, error stays empty and equals the "" of the good cases.
        EXPECT_EQ(error, c.message) << c.children;
        if (error.empty()) {
            EXPECT_NE(form.go, nullptr);
        }
    }
    // With no children at all there is no control to trigger a check, so the missing field has to
    // be noticed by going through the registered fields.
    FieldsForm lonely;
    try {
        lonely.load(wrap(""));
        // Reached only if load did not throw. Without it, a load that wrongly succeeded would skip
        // the catch block and the test would pass.
        ADD_FAILURE() << "a field without its control loaded";
    } catch (const ui::Exception& e) {
        EXPECT_STREQ(e.what(), "resource: field 'Go' of TSmallForm has no control");
    }
}

#if !defined(_WIN32)
// The JPEG decoder is mapped only while a picture is decoded: this test
// program does not link it, so once the background is decoded it is gone.
TEST(Resource, TheJpegDecoderIsLetGoOnceThePictureIsDecoded) {
    // RTLD_NOLOAD maps nothing: it returns a handle only if the library is already in the process,
    // so null means absent. This has to hold before decoding, as otherwise the later checks could
    // not tell whether the decoder was released.
    ASSERT_EQ(dlopen(INFOFILE_JPEG_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "linked in after all";
    const ui::Pixels background = ui::load_picture("fondo.jpg", infofile::resource_lookup);
    EXPECT_EQ(background.width, 800);
    EXPECT_EQ(background.height, 600);
    // The top byte of a pixel is its alpha, so shifting right by 24 leaves 0xFF for an opaque one.
    EXPECT_EQ(background.argb[0] >> 24, 0xFFu) << "decoded, opaque";
    EXPECT_EQ(dlopen(INFOFILE_JPEG_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still mapped";
    // A damaged picture lets it go too.
    const unsigned char cut[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
    // Five bytes are too few for a picture, so decoding has to stop with an error. It must arrive
    // as ui::Exception, and the library must be released on that path as well, which the next
    // check confirms.
    EXPECT_THROW(ui::decode_jpeg(cut, sizeof cut, "cut.jpg"), ui::Exception);
    EXPECT_EQ(dlopen(INFOFILE_JPEG_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still mapped after an error";
}
#endif

}  // namespace
