/*
 * Routes cart-panel input to the cart bank inside guarded calls: a left press may ask the caller
 * to choose an item, while right presses and slider moves pass straight through.
 */
#include "onair_studio/engine/OnAirEngine.h"

namespace kelvo {

bool OnAirEngine::PanelCartMouseDown(int cart, Qt::MouseButton button)
{
    bool choose = false;
    guarded([&] {
        if (button == Qt::LeftButton)
            choose = m_carts->leftPress(cart) == CartBank::Press::ChooseItem;
        else if (button == Qt::RightButton)
            m_carts->rightPress(cart);
    });
    return choose;
}

void OnAirEngine::VrScrollBarCartChange(int cart, int value)
{
    guarded([&] { m_carts->setSlider(cart, value); });
}

} // namespace kelvo
