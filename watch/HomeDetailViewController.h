#pragma once

#include "model/MovieModel.h"
#include "platform/ui/controllers/UIViewController.h"

#include <memory>

// One title of the catalogue, a film or a series, with its watch and download buttons. The
// opener sets currentMovie before the view loads; the record is shared with the opener's list.
class HomeDetailViewController : public UIViewController {
public:
    HomeDetailViewController() = default;

    std::shared_ptr<MovieModel> currentMovie;
};
