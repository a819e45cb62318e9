#include "editor/editor.hpp"
