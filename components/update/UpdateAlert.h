#pragma once

#include "components/update/UpdatePrompter.h"

// The on-screen side of the update prompter: the alert over the top-most controller, and opening
// the store page.
void showUpdateAlert(const UpdatePrompter::Alert &alert, std::function<void(int button)> chosen);
void openStoreURL(const QString &url);
