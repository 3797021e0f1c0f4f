import { start } from "./app.js";
start();
