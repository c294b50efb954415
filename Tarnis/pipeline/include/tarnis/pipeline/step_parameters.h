#pragma once

// The steps' parameters between the step dialogs' remembered settings and the
// project record (get_kel()), whose "Parameters" section of the project file
// holds one key per parameter. Each dialog is only constructed, never shown.

// The dialogs' remembered values (their defaults where nothing is remembered)
// into the record.
void registry_to_project_params();
// The same, then the project file is written with the record.
void registry_to_project_file();
// The project file read into the record again (a key in the file replaces the
// record's value, an absent key leaves it), then the record's values become
// the dialogs' remembered values.
void project_params_to_registry();
