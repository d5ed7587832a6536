// The Window and Edit menu commands that act on the list of document
// windows or on the focused control: delete, close all, minimise all,
// duplicate and clone.
#pragma once

void RegisterWindowListCommands();
