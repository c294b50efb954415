#pragma once

#include "api/image.h"
#include "api/markers.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor {

class imagesList;

// One undo record of the images list.
class imagesListAction {
public:
    std::string description;

    explicit imagesListAction(std::string description_ = {})
        : description(std::move(description_)) {}
    imagesListAction(const imagesListAction&) = delete;
    imagesListAction& operator=(const imagesListAction&) = delete;

    // Puts the list back as it was before the recorded change.
    virtual void undo(imagesList& list) = 0;
    virtual ~imagesListAction() = default;
    // True when an undo step ends after this record.
    virtual bool is_checkpoint() const = 0;
};

// An image as it was before a change or a removal.
class imagesListAltered : public imagesListAction {
public:
    std::unique_ptr<image> copy;
    double range_min;
    double range_max;
    bool checkpoint;

    imagesListAltered(const image& original, double min, double max, bool checkpoint_,
                      std::string description_);
    // Puts the copy back in place of the image of its name, or at the end.
    void undo(imagesList& list) override;
    bool is_checkpoint() const override { return checkpoint; }
};

// An image that was added; undoing removes it while it is still in the list.
// The image is known by the id the list gave it: an address may be reused by a
// later image once this one is gone.
class imagesListCreated : public imagesListAction {
public:
    std::uint64_t added;

    explicit imagesListCreated(std::uint64_t added_) : added(added_) {}
    void undo(imagesList& list) override;
    bool is_checkpoint() const override { return false; }
};

class imagesListCheckPoint : public imagesListAction {
public:
    explicit imagesListCheckPoint(std::string description_)
        : imagesListAction(std::move(description_)) {}
    void undo(imagesList&) override {}
    bool is_checkpoint() const override { return true; }
};

// The open images, owned, in display order, with the current index, the list's
// own markers, a one-step snapshot kept by the image-processing plug-in and the
// undo history (oldest first). Images are found by the name of their data store.
// Used from the UI thread only.
class imagesList {
public:
    markersArray markers;
    std::vector<std::unique_ptr<image>> snapshot; // filled and emptied by its plug-in only
    int snapshot_index = -1;
    bool recording; // set by the list's owner; off: nothing is recorded or undone

    explicit imagesList(bool recording_ = true) : recording(recording_) {}
    imagesList(const imagesList&) = delete;
    imagesList& operator=(const imagesList&) = delete;
    ~imagesList();

    int count() const { return int(images.size()); }
    int current_index() const { return current_; }
    // Null when the current index is outside the list.
    image* current() const { return at(current_); }
    // Null when the index is out of range.
    image* at(int index) const;
    int position_of(const image* im) const;
    // Each image the list takes gets an id no other image of the list ever
    // had; 0 for an index out of range, -1 for an id no longer in the list.
    std::uint64_t id_at(int index) const;
    int position_of_id(std::uint64_t id) const;
    // The first image whose data store has the name, exactly; -1 when none.
    // An image without a data store in the list makes it throw AlgoError.
    int index_of(const std::string& name) const;
    image* find_image(const std::string& name) const { return at(index_of(name)); }
    const std::deque<std::unique_ptr<imagesListAction>>& history() const { return actions; }

    // Each returns the new current index; -1 for an empty list.
    int select(int index);
    int select_first();
    int select_last();
    int select_next();     // wraps to 0 after the last
    int select_previous(); // wraps to the last from 0
    int select_by_name(const std::string& name); // unknown name: index unchanged

    // The current image's range, made from its data when it has none; the
    // largest finite double and its negative without a current image.
    value_range current_range();
    // The same for an index; out of range means the last image.
    value_range range_at(int index);
    void set_current_range(double min, double max);
    void set_current_range(value_range r) { set_current_range(r.first, r.second); }
    void set_range_at(int index, value_range r);

    // The list owns the image from here on. The range is computed from its
    // data, which needs both masks: without them AlgoError, after appending.
    image* add(image* im, bool record);
    image* add_with_range(image* im, double min, double max, bool record);
    // A new empty image, added with the range.
    image* add_empty(double min, double max, bool record);
    // Replaces the image of the same name in its place, or adds it.
    image* replace_or_add(image* im, double min, double max, bool record);
    image* replace_or_add(image* im, bool record);
    // Nothing for an index out of range, an unknown name or a foreign image.
    void remove(int index, bool record);
    void remove(const std::string& name, bool record);
    void remove(const image* im, bool record);
    // The image out of the list, unrecorded, to its new owner (null for an
    // index out of range).
    std::unique_ptr<image> release(int index);
    // Deletes every image and the history; markers, snapshot and recording stay.
    void clear();

    // A copy of an image as it is now becomes one undo record.
    void record_change(bool checkpoint, const std::string& description);
    void record_change_at(int index, bool checkpoint, const std::string& description);
    void record_change_named(const std::string& name, bool checkpoint,
                             const std::string& description);
    void record_change_of(const image* im, bool checkpoint, const std::string& description);
    // The same, called by the marker operations.
    void record_markers_change(bool checkpoint, const std::string& description);
    void record_markers_change_at(int index, bool checkpoint, const std::string& description);
    void record_markers_change_named(const std::string& name, bool checkpoint,
                                     const std::string& description);
    void record_markers_change_of(const image* im, bool checkpoint,
                                  const std::string& description);
    void add_checkpoint(const std::string& description);

    // Undoes the newest records back to and including the newest checkpoint.
    void undo();
    // Keeps at most n records, and never half an undo step.
    void trim_undo(int n);
    // The newest non-empty description; empty when recording is off.
    std::string undo_text() const;

private:
    std::vector<std::unique_ptr<image>> images;
    std::vector<std::uint64_t> ids; // of the images, in their order
    std::uint64_t last_id = 0;
    int current_ = -1;
    std::deque<std::unique_ptr<imagesListAction>> actions;

    void push(std::unique_ptr<imagesListAction> action) { actions.push_back(std::move(action)); }
    void record_copy(int index, bool checkpoint, const std::string& description);
    // Appends the image with a new id, recording its creation when asked.
    void append(image* im, bool record);
};

} // namespace qor
