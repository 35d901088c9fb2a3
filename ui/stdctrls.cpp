/*
 * Holds pictures as shared, constant pixel blocks, cuts strips into image lists, and paints
 * panels, images and labels onto a canvas. An image list hands a bitmap a pointer to one of its
 * images rather than a copy, and the bitmap calls OnChange only when the new pixels differ from
 * the old. Images and labels with auto-size on set their own bounds to fit what they show.
 */
#include "ui/stdctrls.h"

#include <utility>

#include "ui/exception.h"

namespace ui {

void TBitmap::Assign(const Pixels& pixels) {
    if (pixels.width == pixels_->width && pixels.height == pixels_->height && pixels.argb == pixels_->argb) return;
    pixels_ = std::make_shared<const Pixels>(pixels);
    if (OnChange) OnChange();
}

void TBitmap::Assign(std::shared_ptr<const Pixels> pixels) {
    // Null becomes an empty picture, so pixels_ can be dereferenced here and in the next call.
    if (!pixels) pixels = std::make_shared<const Pixels>();
    if (pixels == pixels_) return;
    // Compared before the move below replaces the old block: equal pixels in another block are
    // still adopted, but without OnChange.
    const bool same = pixels->width == pixels_->width && pixels->height == pixels_->height &&
                      pixels->argb == pixels_->argb;
    pixels_ = std::move(pixels);
    if (!same && OnChange) OnChange();
}

void TImageList::SetStrip(const Pixels& strip, const std::string& what) {
    if (width_ <= 0 || height_ <= 0 || strip.width % width_ != 0 || strip.height % height_ != 0)
        throw Exception("image list '" + Name() + "': picture '" + what + "' of " + std::to_string(strip.width) +
                        " x " + std::to_string(strip.height) + " is not a strip of " + std::to_string(width_) +
                        " x " + std::to_string(height_) + " images");
    // Cleared only after the size check, so a rejected strip leaves the old images in place;
    // bitmaps already given an image share its ownership and keep it.
    images_.clear();
    for (int row = 0; row < strip.height / height_; ++row) {
        for (int col = 0; col < strip.width / width_; ++col) {
            // Images are numbered row by row: with 16 x 16 images, a 48 x 32 strip gives six, and
            // index 4 (row 1, column 1) starts at pixel (16, 16).
            Pixels img{width_, height_, {}};
            img.argb.reserve(static_cast<std::size_t>(width_) * height_);
            for (int y = 0; y < height_; ++y)
                for (int x = 0; x < width_; ++x) img.argb.push_back(strip.at(col * width_ + x, row * height_ + y));
            images_.push_back(std::make_shared<const Pixels>(std::move(img)));
        }
    }
}

void TImageList::GetBitmap(int index, TBitmap* bitmap) const {
    if (index < 0 || index >= Count())
        throw Exception("image list '" + Name() + "': no image " + std::to_string(index) + " (it holds " +
                        std::to_string(Count()) + ")");
    bitmap->Assign(images_[static_cast<std::size_t>(index)]);  // shared: the list's images never change
}

TPanel::TPanel() { SetCaption(""); }

void TPanel::Paint(Canvas& canvas) {
    canvas.fill_rect(ClientRect(), to_argb(Color()));
    if (bevel_outer_ == TBevelCut::bvRaised) canvas.frame3d(ClientRect(), 0xFFFFFFFF, 0xFF808080);
    if (bevel_outer_ == TBevelCut::bvLowered) canvas.frame3d(ClientRect(), 0xFF808080, 0xFFFFFFFF);
    if (!caption_.empty()) {
        FontEngine& fe = FontEngine::instance();
        const int w = fe.text_width(Font(), caption_);
        const int h = fe.metrics(Font()).height;
        fe.draw_text(canvas, (Width() - w) / 2, (Height() - h) / 2, Font(), caption_, to_argb(Font().Color));
    }
}

void TImage::SetPicture(Pixels picture) {
    // Coding has to read the picture before the move below empties it. Only one form is kept: with
    // runs, the plain pixels are dropped.
    runs_ = RunPicture::code(picture);
    picture_ = runs_ ? Pixels{} : std::move(picture);
    if (auto_size_) SetBounds(Left(), Top(), PictureWidth(), PictureHeight());
    Invalidate();
}

void TImage::SetAutoSize(bool v) {
    auto_size_ = v;
    // Without a picture the present bounds stay, rather than collapsing to nothing.
    if (auto_size_ && PictureWidth() > 0) SetBounds(Left(), Top(), PictureWidth(), PictureHeight());
}

void TImage::Paint(Canvas& canvas) {
    if (runs_) {
        runs_->draw(canvas, 0, 0);
    } else if (picture_.width > 0) {
        canvas.draw_pixels(0, 0, picture_, BlitMode::AlphaBlend);
    }
}

TLabel::TLabel() { adjust_size(); }

void TLabel::SetAutoSize(bool v) {
    auto_size_ = v;
    adjust_size();
}

void TLabel::adjust_size() {
    if (!auto_size_) return;
    FontEngine& fe = FontEngine::instance();
    const TextMetrics m = fe.metrics(Font());
    // An empty label keeps a small box, as the class library gives it.
    const int w = caption_.empty() ? 0 : fe.text_width(Font(), caption_) + m.overhang;
    // The top left corner stays put; only the size follows the text and font.
    SetBounds(Left(), Top(), w, m.height);
}

void TLabel::Paint(Canvas& canvas) {
    if (!transparent_) canvas.fill_rect(ClientRect(), to_argb(Color()));
    if (caption_.empty()) return;
    FontEngine::instance().draw_text(canvas, 0, 0, Font(), caption_, to_argb(Font().Color));
}

}  // namespace ui
