// placeholder until this room lands
