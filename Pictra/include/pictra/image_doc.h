#pragma once

// The image program's document. The images are the process-wide list's; the
// document will keep what shows the active one (the display bitmap, limits and
// palette), added with the file commands.
#include "ui/document.h"

#include <string>

class ImageDoc : public ui::document {
public:
    ImageDoc();

    // No message of its own: a failed open is reported by its caller.
    bool on_open_document(const std::string& path) override;
    // The document's path and title from the active image.
    virtual void update_title();
};

// The class the document template names.
class PictraDoc : public ImageDoc {};
