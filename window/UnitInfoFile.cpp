#include "window/UnitInfoFile.h"

#include "ui/exception.h"
#include "ui/resource.h"
#include "window/embedded.h"

TInfofileForm* InfofileForm = nullptr;

namespace {

// Images of the button strip: each section's normal image; its highlight is the next one.
constexpr int kConcursosImage = 0;
constexpr int kLocalizacionImage = 2;
constexpr int kProgramaImage = 4;
constexpr int kQueTraerImage = 6;

// The competitions page scrolls this many pixels per step of its bar, upwards.
constexpr int kScrollStep = 15;
constexpr int kScrollDirection = -1;
constexpr int kScrollMin = 0;
constexpr int kScrollMax = 100;

}  // namespace

TInfofileForm::TInfofileForm(ui::TComponent* /*Owner*/) {
#define INFOFILE_FIELD(cls, name) binding_.Field(#name, name);
#include "window/InfofileFormFields.inc"
#undef INFOFILE_FIELD
    register_handlers();
    // The resource also carries the competition rules: every line has its text before the window first shows.
    ui::LoadFormResource(*this, infofile::resource_text("InfofileForm.json"), infofile::resource_lookup, binding_);

    // Initial state: every button normal, no page shown.
    set_glyphs(kConcursosImage, kLocalizacionImage, kQueTraerImage, kProgramaImage);
    for (ui::TFlatScrollBox* page : {QueTraerScrollBox, LocalizacionScrollBox, ProgramaScrollBox, ConcursosScrollBox}) {
        page->SetVisible(false);
        page->SetTransparent(true);
    }

    // Only the competitions page is longer than its frame.
    ui::TFlatScrollbar* bar = ConcursosScrollBox->ScrollBar();
    bar->SetVisible(true);
    ProgramaScrollBox->ScrollBar()->SetVisible(false);
    LocalizacionScrollBox->ScrollBar()->SetVisible(false);
    QueTraerScrollBox->ScrollBar()->SetVisible(false);
    bar->OnScroll = [this](TObject* Sender, int ScrollPos) { FlatScrollBarScroll(Sender, ScrollPos); };
    bar->SetButtonColor(5485822);
    bar->SetThumbColor(5485822);
    bar->SetButtonFocusedColor(11526653);
    bar->SetThumbFocusedColor(11526653);
    bar->SetDoubleBuffered(true);
    OnKeyDown = [this](TObject* Sender, int& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
}

void TInfofileForm::register_handlers() {
    auto notify = [this](void (TInfofileForm::*m)(TObject*)) {
        return ui::TNotifyEvent([this, m](TObject* s) { (this->*m)(s); });
    };
    auto mouse = [this](void (TInfofileForm::*m)(TObject*, TMouseButton, TShiftState, int, int)) {
        return ui::TMouseEvent([this, m](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { (this->*m)(s, b, sh, x, y); });
    };
    auto move = [this](void (TInfofileForm::*m)(TObject*, TShiftState, int, int)) {
        return ui::TMouseMoveEvent([this, m](TObject* s, TShiftState sh, int x, int y) { (this->*m)(s, sh, x, y); });
    };
#define NOTIFY(name) binding_.RegisterHandler(#name, notify(&TInfofileForm::name))
#define MOUSE(name) binding_.RegisterHandler(#name, mouse(&TInfofileForm::name))
#define MOVE(name) binding_.RegisterHandler(#name, move(&TInfofileForm::name))
    NOTIFY(ConcursosButtonClick);
    MOUSE(ConcursosButtonMouseDown);
    MOVE(ConcursosButtonMouseMove);
    NOTIFY(LocalizacionButtonClick);
    MOUSE(LocalizacionButtonMouseDown);
    MOVE(LocalizacionButtonMouseMove);
    NOTIFY(QueTraerButtonClick);
    MOUSE(QueTraerButtonMouseDown);
    MOVE(QueTraerButtonMouseMove);
    NOTIFY(ProgramaButtonClick);
    MOUSE(ProgramaButtonMouseDown);
    MOVE(ProgramaButtonMouseMove);
    MOUSE(AllButtonMouseUp);
    NOTIFY(AllButtonMouseLeave);
    NOTIFY(kpTitleBarActivate);
    NOTIFY(kpTitleBarDeactivate);
    NOTIFY(QuitButtonClick);
    NOTIFY(kpLinkImageClick);
#undef NOTIFY
#undef MOUSE
#undef MOVE
}

// ---------------------------------------------------------------- section buttons

void TInfofileForm::set_glyphs(int concursos, int localizacion, int que_traer, int programa) {
    ButtonImageList->GetBitmap(concursos, ConcursosButton->Glyph());
    ButtonImageList->GetBitmap(localizacion, LocalizacionButton->Glyph());
    ButtonImageList->GetBitmap(que_traer, QueTraerButton->Glyph());
    ButtonImageList->GetBitmap(programa, ProgramaButton->Glyph());
}

void TInfofileForm::show_page(ui::TFlatScrollBox* page) {
    // Every flag is written, in this order, even when it already has the value.
    for (ui::TFlatScrollBox* p : {QueTraerScrollBox, ProgramaScrollBox, LocalizacionScrollBox, ConcursosScrollBox})
        p->SetVisible(p == page);
}

void TInfofileForm::ConcursosButtonClick(TObject*) {
    set_glyphs(kConcursosImage + 1, kLocalizacionImage, kQueTraerImage, kProgramaImage);
    show_page(ConcursosScrollBox);
}

void TInfofileForm::ConcursosButtonMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    set_glyphs(kConcursosImage + 1, kLocalizacionImage, kQueTraerImage, kProgramaImage);
}

void TInfofileForm::ConcursosButtonMouseMove(TObject*, TShiftState, int, int) {
    set_glyphs(kConcursosImage + 1, kLocalizacionImage, kQueTraerImage, kProgramaImage);
}

void TInfofileForm::LocalizacionButtonClick(TObject*) {
    set_glyphs(kConcursosImage, kLocalizacionImage + 1, kQueTraerImage, kProgramaImage);
    show_page(LocalizacionScrollBox);
}

void TInfofileForm::LocalizacionButtonMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    set_glyphs(kConcursosImage, kLocalizacionImage + 1, kQueTraerImage, kProgramaImage);
}

void TInfofileForm::LocalizacionButtonMouseMove(TObject*, TShiftState, int, int) {
    set_glyphs(kConcursosImage, kLocalizacionImage + 1, kQueTraerImage, kProgramaImage);
}

void TInfofileForm::QueTraerButtonClick(TObject*) {
    set_glyphs(kConcursosImage, kLocalizacionImage, kQueTraerImage + 1, kProgramaImage);
    show_page(QueTraerScrollBox);
}

void TInfofileForm::QueTraerButtonMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    set_glyphs(kConcursosImage, kLocalizacionImage, kQueTraerImage + 1, kProgramaImage);
}

void TInfofileForm::QueTraerButtonMouseMove(TObject*, TShiftState, int, int) {
    set_glyphs(kConcursosImage, kLocalizacionImage, kQueTraerImage + 1, kProgramaImage);
}

void TInfofileForm::ProgramaButtonClick(TObject*) {
    set_glyphs(kConcursosImage, kLocalizacionImage, kQueTraerImage, kProgramaImage + 1);
    show_page(ProgramaScrollBox);
}

void TInfofileForm::ProgramaButtonMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    set_glyphs(kConcursosImage, kLocalizacionImage, kQueTraerImage, kProgramaImage + 1);
}

void TInfofileForm::ProgramaButtonMouseMove(TObject*, TShiftState, int, int) {
    set_glyphs(kConcursosImage, kLocalizacionImage, kQueTraerImage, kProgramaImage + 1);
}

void TInfofileForm::AllButtonMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    set_glyphs(kConcursosImage, kLocalizacionImage, kQueTraerImage, kProgramaImage);
}

void TInfofileForm::AllButtonMouseLeave(TObject*) {
    set_glyphs(kConcursosImage, kLocalizacionImage, kQueTraerImage, kProgramaImage);
}

// ---------------------------------------------------------------- title strip, quit, link

void TInfofileForm::kpTitleBarActivate(TObject*) { kpTitleBar->SetTitlebarColor(5485822); }

void TInfofileForm::kpTitleBarDeactivate(TObject*) { kpTitleBar->SetTitlebarColor(3776765); }

void TInfofileForm::QuitButtonClick(TObject*) { Close(); }

std::string TInfofileForm::LinkTarget() const {
    const std::string& address = binding_.Setting("WebAddress");
    // Desktop openers take a bare host name for a file name.
    if (address.find("://") != std::string::npos) return address;
    return "https://" + address;
}

void TInfofileForm::kpLinkImageClick(TObject*) {
    // Whether a browser opened is not looked at; the window carries on either way.
    if (ui::Platform* platform = GetPlatform()) platform->OpenURL(LinkTarget());
}

// ---------------------------------------------------------------- competitions page

void TInfofileForm::FormKeyDown(TObject*, int& Key, TShiftState) {
    // Through the bar, so that its thumb follows and the page moves by the
    // same handler as for the mouse.
    if (ConcursosScrollBox->Visible() && ConcursosScrollBox->ScrollBar()->ScrollKey(Key)) Key = 0;
}

void TInfofileForm::FlatScrollBarScroll(TObject*, int ScrollPos) {
    if (ScrollPos < kScrollMin || ScrollPos > kScrollMax) return;
    if (ScrollPos == last_scroll_position_) return;
    const int dy = (ScrollPos - last_scroll_position_) * kScrollDirection * kScrollStep;
    last_scroll_position_ = ScrollPos;
    ConcursosScrollBox->ScrollBy(0, dy);
    ConcursosScrollBox->Repaint();
}
