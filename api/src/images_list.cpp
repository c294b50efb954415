/*
 * Keeps an ordered list of owned images, a current position and a history of undo records. The
 * images and their ids sit in two parallel vectors, so an insertion, replacement or removal must
 * touch both at the same index. Ids come from a rising counter, and a replacement gets a fresh
 * one, which lets a record tell whether the image it added is still there. Changes push records at
 * the back of the history; undo() takes them from there and lets each one edit the list with
 * recording turned off for that call, so that undoing does not create new records.
 */
#include "api/images_list.h"

#include <algorithm>
#include <limits>

namespace qor {

namespace {

constexpr double largest_double = std::numeric_limits<double>::max();

} // namespace

// Copies the whole image at once, so the record must be made before the change it is meant to take
// back.
imagesListAltered::imagesListAltered(const image& original, double min, double max,
                                     bool checkpoint_, std::string description_)
    : imagesListAction(std::move(description_)), copy(std::make_unique<image>(original)),
      range_min(min), range_max(max), checkpoint(checkpoint_) {}

// Works once, since the copy is given away. It replaces the first image of the same name; if there
// is none, the copy is appended, so an image removed from the middle comes back at the end.
void imagesListAltered::undo(imagesList& list) {
    if (!copy)
        return;
    // Given its range while still ours, so the list takes it over without a
    // step that could fail.
    copy->set_range({range_min, range_max});
    list.replace_or_add(copy.get(), range_min, range_max, false);
    // The list owns the image by now; letting go here keeps it from being deleted a second time
    // with the record.
    copy.release();
}

// Searches by id because positions shift when other images are removed. An id no longer in the
// list leaves the list as it is.
void imagesListCreated::undo(imagesList& list) {
    int position = list.position_of_id(added);
    if (position >= 0)
        list.remove(position, false);
}

imagesList::~imagesList() = default;

// The list keeps ownership; the pointer is good only until the image is removed or replaced.
image* imagesList::at(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return images[index].get();
}

int imagesList::position_of(const image* im) const {
    for (int k = 0; k < count(); ++k)
        if (images[k].get() == im)
            return k;
    return -1;
}

std::uint64_t imagesList::id_at(int index) const {
    return index < 0 || index >= count() ? 0 : ids[std::size_t(index)];
}

int imagesList::position_of_id(std::uint64_t id) const {
    for (int k = 0; k < count(); ++k)
        if (ids[std::size_t(k)] == id)
            return k;
    return -1;
}

// Exact comparison, first match. append() accepts a name already present, so a later image of the
// same name is not reached this way.
int imagesList::index_of(const std::string& name) const {
    for (int k = 0; k < count(); ++k)
        if (images[k]->data().name == name)
            return k;
    return -1;
}

// Clamps instead of refusing: with three images, 7 selects 2 and -4 selects 0. An empty list
// answers -1 and leaves current_ alone.
int imagesList::select(int index) {
    if (images.empty())
        return -1;
    current_ = std::clamp(index, 0, count() - 1);
    return current_;
}

int imagesList::select_first() { return images.empty() ? -1 : select(0); }

// On an empty list this passes -1, which select() answers with -1 before it clamps.
int imagesList::select_last() { return select(count() - 1); }

// Wraps around: with three images, 2 is followed by 0.
int imagesList::select_next() {
    if (images.empty())
        return -1;
    int next = current_ + 1;
    if (next < 0 || next >= count())
        next = 0;
    return select(next);
}

int imagesList::select_previous() {
    if (images.empty())
        return -1;
    int previous = current_ - 1;
    // Wraps the other way: with three images, 0 is preceded by 2. A current_ of -1 also leads to
    // the last image.
    if (current_ <= 0 || previous >= count())
        previous = count() - 1;
    return select(previous);
}

// An unknown name keeps the selection and returns it, so the result does not tell whether the name
// was found.
int imagesList::select_by_name(const std::string& name) {
    int index = index_of(name);
    return index < 0 ? current_ : select(index);
}

value_range imagesList::current_range() {
    image* im = current();
    // Without an image the range is inverted, minimum above maximum, which no real range can be
    // mistaken for.
    if (!im)
        return {largest_double, -largest_double};
    return im->draw_options().range();
}

// An index outside the list means the last image. In an empty list that becomes -1, for which at()
// gives null.
value_range imagesList::range_at(int index) {
    if (index < 0 || index >= count())
        index = count() - 1;
    image* im = at(index);
    if (!im)
        return {largest_double, -largest_double};
    return im->draw_options().range();
}

void imagesList::set_current_range(double min, double max) {
    if (image* im = current())
        im->set_range({min, max});
}

void imagesList::set_range_at(int index, value_range r) {
    if (index < 0 || index >= count())
        index = count() - 1;
    if (image* im = at(index))
        im->set_range(r);
}

// Takes ownership of the raw pointer. A record is made only when the caller asks for it and the
// list is recording.
void imagesList::append(image* im, bool record) {
    images.emplace_back(im);
    ids.push_back(++last_id);
    if (record && recording)
        push(std::make_unique<imagesListCreated>(last_id));
}

image* imagesList::add(image* im, bool record) {
    append(im, record);
    im->update_draw_range();
    // Only a list with no selection yet picks the new image, by position 0; otherwise the
    // selection stays where it was.
    if (current_ == -1)
        current_ = 0;
    return im;
}

image* imagesList::add_with_range(image* im, double min, double max, bool record) {
    append(im, record);
    im->set_range({min, max});
    if (current_ == -1)
        current_ = 0;
    return im;
}

image* imagesList::add_empty(double min, double max, bool record) {
    auto im = std::make_unique<image>();
    im->set_range({min, max});
    add_with_range(im.get(), min, max, record);
    // The list has taken the image, so the local owner gives it up; the caller gets a pointer it
    // must not delete.
    return im.release();
}

// Matches by name and takes ownership of im. The image it replaces is deleted, so pointers to it
// held elsewhere become invalid.
image* imagesList::replace_or_add(image* im, double min, double max, bool record) {
    int index = index_of(im->data().name);
    if (index < 0)
        return add_with_range(im, min, max, record);
    // The same object may be passed again to change its range. Resetting the owner to the pointer
    // it already holds would delete the image and keep its address.
    if (images[index].get() != im) {
        // Must come before the reset, which destroys the image being copied.
        if (record && recording)
            push(std::make_unique<imagesListAltered>(*images[index], 0.0, 0.0, false, ""));
        images[index].reset(im);
        ids[std::size_t(index)] = ++last_id;
    }
    im->set_range({min, max});
    return im;
}

image* imagesList::replace_or_add(image* im, bool record) {
    int index = index_of(im->data().name);
    if (index < 0)
        return add(im, record);
    if (images[index].get() != im) {
        if (record && recording)
            push(std::make_unique<imagesListAltered>(*images[index], 0.0, 0.0, false, ""));
        images[index].reset(im);
        ids[std::size_t(index)] = ++last_id;
    }
    im->update_draw_range();
    return im;
}

void imagesList::remove(int index, bool record) {
    if (index < 0 || index >= count())
        return;
    if (record && recording)
        push(std::make_unique<imagesListAltered>(*images[index], 0.0, 0.0, false, ""));
    images.erase(images.begin() + index);
    ids.erase(ids.begin() + index);
    // Selects whatever moved into the gap, even if another image was current: removing 0 of three
    // leaves 0, removing 2 leaves 1.
    if (!images.empty())
        current_ = std::min(index, count() - 1);
}

// Hands the image to the caller instead of deleting it, and makes no undo record.
std::unique_ptr<image> imagesList::release(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    std::unique_ptr<image> im = std::move(images[std::size_t(index)]);
    images.erase(images.begin() + index);
    ids.erase(ids.begin() + index);
    if (!images.empty())
        current_ = std::min(index, count() - 1); // as remove() leaves it
    return im;
}

// An unknown name gives -1, which the index version ignores.
void imagesList::remove(const std::string& name, bool record) { remove(index_of(name), record); }

void imagesList::remove(const image* im, bool record) { remove(position_of(im), record); }

void imagesList::clear() {
    images.clear();
    ids.clear();
    current_ = -1;
    // The history goes too, since its records could put images back into the emptied list.
    actions.clear();
}

// Stores the image as it is now, so call it before changing anything. An index outside the list
// records nothing.
void imagesList::record_copy(int index, bool checkpoint, const std::string& description) {
    if (image* im = at(index))
        push(std::make_unique<imagesListAltered>(*im, 0.0, 0.0, checkpoint, description));
}

void imagesList::record_change(bool checkpoint, const std::string& description) {
    if (recording)
        record_copy(current_, checkpoint, description);
}

void imagesList::record_change_at(int index, bool checkpoint, const std::string& description) {
    if (recording)
        record_copy(index, checkpoint, description);
}

void imagesList::record_change_named(const std::string& name, bool checkpoint,
                                     const std::string& description) {
    if (recording)
        record_copy(index_of(name), checkpoint, description);
}

void imagesList::record_change_of(const image* im, bool checkpoint,
                                  const std::string& description) {
    if (recording)
        record_copy(position_of(im), checkpoint, description);
}

// Marker changes use the same full image copy as any other change.
void imagesList::record_markers_change(bool checkpoint, const std::string& description) {
    record_change(checkpoint, description);
}

void imagesList::record_markers_change_at(int index, bool checkpoint,
                                          const std::string& description) {
    record_change_at(index, checkpoint, description);
}

void imagesList::record_markers_change_named(const std::string& name, bool checkpoint,
                                             const std::string& description) {
    record_change_named(name, checkpoint, description);
}

void imagesList::record_markers_change_of(const image* im, bool checkpoint,
                                          const std::string& description) {
    record_change_of(im, checkpoint, description);
}

void imagesList::add_checkpoint(const std::string& description) {
    if (recording)
        push(std::make_unique<imagesListCheckPoint>(description));
}

// Undoes one step: newest records first, up to and including the nearest checkpoint. With a
// checkpoint followed by two plain records, all three are undone; with no checkpoint at all, the
// whole history is.
void imagesList::undo() {
    if (!recording)
        return;
    while (!actions.empty()) {
        imagesListAction& newest = *actions.back();
        const bool checkpoint = newest.is_checkpoint();
        // The record is destroyed by pop_back(), so its flag is read beforehand. Its undo must not
        // push a record, or pop_back() would drop that one instead.
        newest.undo(*this);
        actions.pop_back();
        if (checkpoint)
            break;
    }
}

void imagesList::trim_undo(int n) {
    // A negative limit counts as 0, which empties the history.
    n = std::max(n, 0);
    if (!recording || actions.empty() || int(actions.size()) <= n)
        return;
    bool checkpoint = false;
    while (int(actions.size()) > n) {
        checkpoint = actions.front()->is_checkpoint();
        actions.pop_front();
    }
    // The oldest record left must not be the middle of a step.
    for (int k = 0; !checkpoint && k < n && !actions.empty(); ++k) {
        checkpoint = actions.front()->is_checkpoint();
        actions.pop_front();
    }
}

std::string imagesList::undo_text() const {
    if (!recording)
        return {};
    // Newest first, passing over blank descriptions such as those of the records remove() makes.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        if (!(*it)->description.empty())
            return (*it)->description;
    return {};
}

} // namespace qor
