import './assets/theme.css';
import './assets/controls.css';

import { startInterface } from './app/startInterface';

const container = document.getElementById('root');
if (container) void startInterface(window, container);
