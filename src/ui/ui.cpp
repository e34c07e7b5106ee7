// Shell, theme, shared controls and router live in this layer.
