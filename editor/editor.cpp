// The stage editor.
