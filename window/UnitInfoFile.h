// The brochure window: its controls, with every text line, come from the
// resource the brochure was built into; this class finds the controls its
// behaviour needs, gives the section buttons their images, sets up the pages
// longer than their frame and holds every event handler. It keeps no
// content: texts, colours and pictures are the brochure's.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/flat.h"
#include "ui/form.h"
#include "ui/resource.h"
#include "ui/stdctrls.h"

class TInfofileForm : public ui::TForm {
public:
    using TObject = ui::TObject;
    using TMouseButton = ui::TMouseButton;
    using TShiftState = ui::TShiftState;

    // Sections of the brochure: each a button and the page it shows.
    static constexpr std::size_t kSectionCount = 4;

    // The brochure built into the program.
    explicit TInfofileForm(ui::TComponent* Owner);
    // Any brochure's resource and pictures: for its preview and for tests.
    TInfofileForm(ui::TComponent* Owner, std::string_view resource, const ui::AssetLookup& assets);
    std::string FormClassName() const override { return "TInfofileForm"; }

    // The controls the behaviour below needs, under their resource names.
    // Text lines and decoration need none: the resource alone places them.
    ui::TImageList* ButtonImageList = nullptr;
    ui::TFlatTitlebar* kpTitleBar = nullptr;
    ui::TFlatButton* QuitButton = nullptr;
    ui::TImage* FondoImage = nullptr;
    ui::TImage* kpLinkImage = nullptr;
    ui::TImage* Image1 = nullptr;
    ui::TFlatPanel* FlatPanel1 = nullptr;
    ui::TFlatButton* LocalizacionButton = nullptr;
    ui::TFlatButton* QueTraerButton = nullptr;
    ui::TFlatButton* ProgramaButton = nullptr;
    ui::TFlatButton* ConcursosButton = nullptr;
    ui::TFlatScrollBox* LocalizacionScrollBox = nullptr;
    ui::TFlatScrollBox* QueTraerScrollBox = nullptr;
    ui::TFlatScrollBox* ProgramaScrollBox = nullptr;
    ui::TFlatScrollBox* ConcursosScrollBox = nullptr;

    // Section buttons.
    void ConcursosButtonClick(TObject* Sender);
    void ConcursosButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ConcursosButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void LocalizacionButtonClick(TObject* Sender);
    void LocalizacionButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void LocalizacionButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void QueTraerButtonClick(TObject* Sender);
    void QueTraerButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void QueTraerButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ProgramaButtonClick(TObject* Sender);
    void ProgramaButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ProgramaButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void AllButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void AllButtonMouseLeave(TObject* Sender);

    // Title strip, quit button, web link.
    void kpTitleBarActivate(TObject* Sender);
    void kpTitleBarDeactivate(TObject* Sender);
    void QuitButtonClick(TObject* Sender);
    void kpLinkImageClick(TObject* Sender);
    // A link in a page's text: Sender is its line, whose hint is the address.
    void PageLinkClick(TObject* Sender);

    // The scroll bar of a page longer than its frame; bound in code, not in
    // the resource. Sender is the bar.
    void FlatScrollBarScroll(TObject* Sender, int ScrollPos);
    // The keyboard scrolls the page that shows, if it scrolls; bound in code.
    void FormKeyDown(TObject* Sender, int& Key, TShiftState Shift);

    // The last position of a page's bar (the competitions page's unless named).
    int LastScrollPosition(const ui::TFlatScrollBox* page = nullptr) const;
    // Whether a page is longer than its frame and so has its scroll bar.
    bool Scrolls(const ui::TFlatScrollBox* page) const;
    // The handlers, fields and settings the resource was loaded with.
    ui::ResourceBinding& Binding() { return binding_; }
    // What the link hands to the desktop: the address with a scheme.
    std::string LinkTarget() const;

private:
    void register_handlers();
    void load(std::string_view resource, const ui::AssetLookup& assets);
    // The pages, in the order the window first hides them.
    std::array<ui::TFlatScrollBox*, kSectionCount> pages() const;
    static bool longer_than_frame(const ui::TFlatScrollBox* page);
    // Gives the four buttons their images, always in the same order, the
    // section numbered lit (in the table in the .cpp) highlighted, or none.
    void set_glyphs(std::size_t lit);
    void show_page(ui::TFlatScrollBox* page);
    // What every section button does, whichever section it is.
    void section_enter(std::size_t section);
    void section_click(std::size_t section);
    void section_leave();

    ui::ResourceBinding binding_;

    // The brochure's colours for the title strip and the scroll bars.
    ui::TColor strip_color_ = 0;
    ui::TColor strip_inactive_color_ = 0;
    ui::TColor highlight_color_ = 0;

    // One per page, in the order of pages().
    std::array<bool, kSectionCount> scrolls_{};
};

// The application's one window.
extern TInfofileForm* InfofileForm;
