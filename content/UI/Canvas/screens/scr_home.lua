-- The home screen: the bar over the normal play view. The panels that belong
-- to the view (place mode, balloons, the ice rink's bar) are the game's to
-- restore when it shows.

ui.image(self.bar.badge, "../images/badge.tga")
